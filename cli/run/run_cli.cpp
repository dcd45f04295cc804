/*
 * Carries one run of the command line from parsed arguments to the command's result. The steps
 * build on each other: the current directory decides which project and workspace are found, and
 * those decide where the environment and the project's configuration are looked for. What they
 * yield is gathered in one `RunState`, and a step that fails returns its error before the
 * command's body starts. The authentication policy is added last, after the `auth` commands have
 * branched off.
 */
#include "cli/run/run_cli.hpp"

#include "cli/output/stderr_write.hpp"
#include "cli/output/terminal_styles.hpp"
#include "cli/run/cli_logger.hpp"
#include "cli/run/credential_policy.hpp"
#include "cli/run/env_trouble_error.hpp"
#include "cli/run/env_use.hpp"
#include "cli/run/log_targets.hpp"
#include "cli/run/run_dispatch.hpp"
#include "cli/run/startup_files.hpp"
#include "cli/tree/root/root_command.hpp"
#include "core/config/config_loading.hpp"
#include "core/config/discovery.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/link_target.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"
#include "platform/log/style.hpp"
#include "platform/text/utf8.hpp"

#include <fmt/format.h>
#include <mutex>
#include <unistd.h>

namespace bundra::cli {
namespace {

using platform::log::LevelFilter;

// Gives Debug for `--verbose`, Error for `--quiet` and Info for neither. Both together throw, so
// the caller must have ruled that pair out.
LevelFilter run_level(const GlobalOptions& globals) {
    if (globals.verbose && globals.quiet)
        throw platform::InternalError("internal error: entered unreachable code: `--verbose` with `--quiet`");
    if (globals.verbose) return LevelFilter::Debug;
    if (globals.quiet) return LevelFilter::Error;
    return LevelFilter::Info;
}

// Written straight to stderr rather than as a log record, because the logger in place is not the
// one this run tried to install.
void warn_logger_in_place() {
    const auto warning = platform::log::use_colour(STDERR_FILENO, platform::log::color_choice_from_env())
                             ? platform::log::Style::bold_yellow()
                             : platform::log::Style::plain();
    write_stderr_all(warning.apply("warning") + ": failed to set up logger because it has already been set up;\n"
                                                "         log messages may not be formatted properly\n");
}

// A logger installed earlier (in a host, the Python bridge) stays; only the level is ours.
void set_up_logger(LevelFilter level, bool hosted) {
    // False ends the set-up here; the rest deals with a logger that was there first.
    if (!init_cli_logger(level)) return;
    // Set before the debug record below, so that the record is judged by this run's level and not
    // by the one left from earlier.
    platform::log::set_max_level(level);
    if (!hosted) return warn_logger_in_place();
    if (level == LevelFilter::Debug)
        platform::log::debug(auth::log_targets::root,
                             "the host installed the global logger first; the command line's record format and "
                             "BUNDRA_LOG do not apply");
}

// A `.bundra` or `env.toml` leading outside the project, refused before anything there was read.
bool env_leads_outside(const env::EnvMetadataReadError& error) {
    // Other kinds of read error give a null pointer and so false: a damaged environment file, for
    // example, does not count as leading outside.
    const auto* io = std::get_if<env::EnvMetadataReadError::Io>(&error.variant());
    return io != nullptr && platform::fs::is_link_refusal(io->error);
}

// The environment is opened for every command, and one that cannot be opened fails the run; only
// one leading outside the project is left alone by a command that does not use it (`uses_env`).
std::expected<operations::RunContext, platform::ErrorPtr> discover_context(std::string current_dir, bool uses_env) {
    // The project, workspace and environment start empty and are filled in as they are found.
    operations::RunContext context{std::move(current_dir), std::nullopt, std::nullopt, std::nullopt};
    auto project = config::discover_project(context.current_dir);
    // Two layers are checked: the outer one is a failed search, which ends the run, the inner one
    // says whether a project was found. Having none is not an error here.
    if (!project) return std::unexpected(platform::error_ptr(std::move(project.error())));
    if (*project) context.project = project::LocalSrcProject::at(std::move(**project));
    auto workspace = config::discover_workspace(context.current_dir);
    if (!workspace) return std::unexpected(platform::error_ptr(std::move(workspace.error())));
    context.workspace = std::move(*workspace);
    // The workspace root wins over the project. With a workspace at `/w` and a project at `/w/a`,
    // the environment is `/w/.bundra`; with neither, it is looked for in the current directory.
    const std::string& base = context.workspace ? context.workspace->root
                              : context.project ? context.project->project_path
                                                : context.current_dir;
    auto env = open_existing_local_env(platform::fs::join(base, ".bundra"));
    if (env) {
        // This may still be an empty optional: a directory without an environment is a success,
        // and the commands see no environment.
        context.env = std::move(*env);
    } else if (uses_env || !env_leads_outside(env.error())) {
        // Reached on any failure when the command uses the environment, and otherwise on failures
        // other than a link leading outside, such as an unreadable file.
        return std::unexpected(env_trouble_error(std::move(env.error())));
    } else {
        // `context.env` stays empty, so the command runs as if there were no environment; this
        // debug record is the only trace of the refusal.
        platform::log::debug(auth::log_targets::root, "the environment is left alone, this command does not use it: {}",
                             platform::format_error_chain(env.error()));
    }
    return context;
}

// The explicit file's entries, then the user-wide file's, then the project's.
std::expected<config::Config, platform::ErrorPtr> load_run_config(const GlobalOptions& globals,
                                                                  const operations::RunContext& context) {
    // Only a project sets this directory. Inside a workspace but outside a project it is `.`, not
    // the workspace root.
    const std::string project_dir = context.project ? context.project->project_path : std::string(".");
    auto loaded = config::load_command_line_config(config::ConfigFileOptions{globals.config_file, globals.no_config},
                                                   config::AutomaticConfigFiles::for_project_dir(project_dir));
    if (!loaded) return std::unexpected(platform::error_ptr(std::move(loaded.error())));
    return std::move(*loaded);
}

// Every path the commands build starts from here, and they hold paths as UTF-8 text: a directory
// name that is not UTF-8 is refused before anything is created.
std::expected<std::string, platform::ErrorPtr> utf8_current_dir() {
    using platform::fs::FsIoError;
    auto current_dir = platform::fs::fs_current_dir();
    if (!current_dir) return std::unexpected(platform::error_ptr(std::move(current_dir.error())));
    // The message uses the lossy form of the name, so the error text itself is valid UTF-8 and can
    // be printed.
    if (!platform::text::is_valid_utf8(*current_dir))
        return std::unexpected(platform::error_ptr(FsIoError(
            FsIoError::Kind::CurrentDir,
            platform::IoError::with_message(platform::ErrorKind::InvalidData,
                                            "path contains invalid UTF-8 characters: " +
                                                platform::text::to_utf8_lossy(*current_dir)))));
    return std::move(*current_dir);
}

// Builds the state in the order its parts need each other: the configuration is loaded after the
// context because the project found there says where to look.
std::expected<RunState, platform::ErrorPtr> prepare_run(const GlobalOptions& globals, std::string current_dir,
                                                        bool uses_env) {
    auto context = discover_context(std::move(current_dir), uses_env);
    if (!context) return std::unexpected(std::move(context.error()));
    auto config = load_run_config(globals, *context);
    if (!config) return std::unexpected(std::move(config.error()));
    auto http = platform::http::Client::build(
        platform::http::ClientSettings{fmt::format("bundra/{}", bundra_version), true, 10, std::nullopt});
    if (!http) return std::unexpected(platform::error_ptr(std::move(http.error())));
    // The last resource is null for now. `run_cli` sets `resources.auth` later, so code running
    // before that must not use it.
    return RunState{globals, std::move(*context), std::move(*config),
                    operations::RunResources{std::move(*http), project::make_runtime(), nullptr}};
}

} // namespace

// Takes the arguments by value because the command is moved out of them at the end; anything that
// inspects the command has to come before that.
CliResult run_cli(Args arguments, bool hosted) {
    set_cli_terminal_styles();
    // Comes before the logger is set up, so a bad directory ends the run without any log records
    // from here.
    auto current_dir = utf8_current_dir();
    if (!current_dir) return std::unexpected(std::move(current_dir.error()));
    set_up_logger(run_level(arguments.global_options), hosted);
    platform::log::debug(auth::log_targets::root, "bundra v{}", bundra_version);

    // Whether the command uses the environment is settled before the context is built, since it
    // decides if a link leading outside stops the run.
    auto state = prepare_run(arguments.global_options, std::move(*current_dir), command_uses_env(arguments.command));
    if (!state) return std::unexpected(std::move(state.error()));
    // Leaves before the credential store is opened, so trouble with the store cannot block the
    // `auth` commands. They run with `resources.auth` still null.
    if (auto* auth = std::get_if<command_args::Auth>(&arguments.command)) return dispatch_auth(auth->command, *state);
    auto policy = open_credential_store_or_warn();
    // An error here ends the run even for a command that makes no request, because the policy is
    // prepared without looking at which command follows.
    if (!policy) return std::unexpected(std::move(policy.error()));
    state->resources.auth = std::move(*policy);
    return dispatch_command(std::move(arguments.command), *state);
}

} // namespace bundra::cli
