#include "bindings/run_cli_function.hpp"

#include "bindings/python_log_bridge.hpp"
#include "cli/output/stderr_write.hpp"
#include "cli/output/terminal_text.hpp"
#include "cli/parser/help.hpp"
#include "cli/parser/parser.hpp"
#include "cli/run/crash_hook.hpp"
#include "cli/run/long_help.hpp"
#include "cli/run/run_cli.hpp"
#include "cli/tree/root/args.hpp"
#include "cli/tree/root/command_line_parse.hpp"
#include "cli/tree/root/root_command.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/error/io_error.hpp"
#include "platform/interrupt/call_stop.hpp"
#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/style.hpp"
#include "platform/url/redact.hpp"
#include "pyapi/argument_binding.hpp"
#include "pyapi/call_interruption.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/value_extract.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <fmt/format.h>
#include <span>
#include <unistd.h>

namespace bundra::py {
namespace {

using pyapi::PyResult;

constexpr std::array<const char*, 1> run_cli_parameters{"args"};
// What a shell reports for a command that SIGINT ended.
constexpr int kInterruptedExitCode = 128 + SIGINT;
constexpr std::array<const char*, 2> long_help_parameters{"prog", "args"};

// A parameter's value converted, or the conversion's error noting which parameter it was.
template <class Convert>
auto convert_argument(const char* name, PyObject* value, Convert&& convert) {
    auto converted = convert(value);
    if (!converted) pyapi::add_note(converted.error(), fmt::format("while processing '{}'", name));
    return pyapi::value_or_raise(std::move(converted));
}

// Parse errors and run errors repeat what the user typed; no URL's user information is shown.
void write_fd_all(int fd, std::string_view unredacted) {
    const std::string shown = platform::url::redact_userinfo_in_text(unredacted);
    std::string_view text = shown;
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EPIPE) return;
        if (written < 0)
            throw platform::InternalError(fmt::format("failed printing to {}: {}",
                                                      fd == STDOUT_FILENO ? "stdout" : "stderr",
                                                      platform::IoError::last_os_error().to_string()));
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool stderr_takes_colour() { return platform::log::use_colour(STDERR_FILENO, platform::log::color_choice_from_env()); }

platform::log::Style error_style_of(bool colour) {
    return colour ? platform::log::Style::bold_red() : platform::log::Style::plain();
}

// A parse that ended without arguments: shown, and its exit code.
int report_parse_error(const cli::ParseError& error) {
    const int fd = error.use_stderr() ? STDERR_FILENO : STDOUT_FILENO;
    write_fd_all(fd, error.render(platform::log::use_colour(fd, platform::log::color_choice_from_env())));
    return error.exit_code();
}

// The readers' errors get their usage line from a freshly built tree.
int report_reader_error(const cli::ParseError& error) {
    cli::Command root = cli::build_cli_command();
    return report_parse_error(error.formatted_for(root));
}

// "error: …", one "  caused by: …" line per cause, then the `-v` note below Debug.
void report_run_error(const platform::Error& error) {
    const bool colour = stderr_takes_colour();
    const auto error_style = error_style_of(colour);
    const auto note_style = colour ? platform::log::Style::bold_green() : platform::log::Style::plain();
    std::string text = error_style.apply("error") + ": " + cli::terminal_message_text(error.message()) + "\n";
    for (const std::string& cause : platform::shown_cause_texts(error))
        text += "  " + error_style.apply("caused by:") + " " + cli::terminal_message_text(cause) + "\n";
    if (!platform::log::passes(platform::log::Level::Debug, platform::log::max_level()))
        text += "\n" + note_style.apply("note") + ": pass `-v`/`--verbose` to output additional logs\n";
    write_fd_all(STDERR_FILENO, text);
}

// Ctrl-C ended the run: one line, whatever the work failed with on its way out.
int report_interrupted() {
    write_fd_all(STDERR_FILENO, error_style_of(stderr_takes_colour()).apply("error") + ": interrupted\n");
    return kInterruptedExitCode;
}

// A stop of this call alone says nothing of its own: the call raises a callback's exception in
// place of the exit code, and a run the host's end stopped returns its code to a host that is
// ending.
bool stop_reported_elsewhere() { return platform::interrupt::call_stop_requested(); }

// The whole run, with the interpreter lock released by the caller.
int run_command_line(const std::vector<std::string>& argv) {
    cli::install_crash_panic_hook();
    try {
        const std::vector<std::string> words(argv.empty() ? argv.end() : std::next(argv.begin()), argv.end());
        auto matches = cli::parse_cli_words(words);
        if (!matches) return report_parse_error(matches.error());
        auto args = cli::parse_cli_root_args(std::move(*matches));
        if (!args) return report_reader_error(args.error());
        auto result = cli::run_cli(std::move(*args), true);
        if (platform::interrupt::interrupt_requested())
            return stop_reported_elsewhere() ? kInterruptedExitCode : report_interrupted();
        if (result) return 0;
        report_run_error(*result.error());
        return 1;
    } catch (...) {
        cli::report_panic(cli::panic_info_of(std::current_exception()));
        throw;
    }
}

PyObject* run_cli(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // Ctrl-C is the run's own to report, with its exit code.
    return pyapi::interruptible(pyapi::CallInterruption::Sigint::Reported, [&]() -> PyObject* {
        const auto bound =
            pyapi::value_or_raise(pyapi::bind_arguments({"_run_cli", run_cli_parameters, 1}, args, nargs, kwnames));
        const std::vector<std::string> argv = convert_argument("args", bound[0], pyapi::extract_argument_text_list);
        refresh_python_log_levels();
        int code = 0;
        {
            pyapi::ReleaseGil released;
            code = run_command_line(argv);
        }
        return PyLong_FromLong(code);
    });
}

// The subcommands that parsing `words` selects, outermost first.
std::vector<std::string> selected_subcommands(const std::vector<std::string>& words) {
    std::vector<std::string> names;
    cli::Command root = cli::build_cli_command();
    auto matches = cli::parse_command_line(root, words);
    if (!matches) return names;
    for (const cli::Matches* level = &*matches; level->subcommand_name(); level = level->subcommand_matches())
        names.push_back(*level->subcommand_name());
    return names;
}

// The first parse that stops with a text: `prog ARGS --help`, then `prog help SUBCOMMANDS`,
// then the top-level help of a tree named `prog` as given.
std::string long_help_text(const std::string& prog, const std::vector<std::string>& args) {
    std::vector<std::string> argv{prog};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--help");
    if (auto text = cli::render_cli_long_help(argv)) return *text;
    std::vector<std::string> help_argv{prog, "help"};
    for (std::string& name : selected_subcommands(std::vector<std::string>(std::next(argv.begin()), argv.end())))
        help_argv.push_back(std::move(name));
    if (auto text = cli::render_cli_long_help(help_argv)) return *text;
    cli::Command root(prog);
    cli::define_cli_root_args(root);
    return cli::render_help(root, true).plain();
}

PyObject* render_long_help(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return pyapi::guarded([&]() -> PyObject* {
        const auto bound = pyapi::value_or_raise(
            pyapi::bind_arguments({"_render_long_help", long_help_parameters, 2}, args, nargs, kwnames));
        const std::string prog = convert_argument("prog", bound[0], pyapi::extract_argument_text);
        const std::vector<std::string> words = convert_argument("args", bound[1], pyapi::extract_argument_text_list);
        return pyapi::value_or_raise(pyapi::text_to_python(long_help_text(prog, words))).release();
    });
}

} // namespace

PyMethodDef run_cli_method = {
    "_run_cli",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&run_cli)),
    METH_FASTCALL | METH_KEYWORDS,
    "_run_cli(args)\n--\n\n",
};

PyMethodDef render_long_help_method = {
    "_render_long_help",
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&render_long_help)),
    METH_FASTCALL | METH_KEYWORDS,
    "_render_long_help(prog, args)\n--\n\n"
    "Return the command-line parser's long help for the command that `args` names, as a string.\n\n"
    "An embedding front end must return help text rather than let it be printed: the parser writes\n"
    "to the process's file descriptors, which a Python-level redirect of `sys.stdout` /\n"
    "`sys.stderr` does not capture.\n\n"
    "`prog` is the program name to spell in usage lines.\n\n"
    "Arguments that do not parse give the parser's error text, not an exception: a caller asking\n"
    "for help has nowhere useful to put a failure.\n\n"
    "Unlike `_run_cli`, this keeps the interpreter lock: it only formats a string, with no I/O and\n"
    "no network.",
};

} // namespace bundra::py
