/*
 * Sets up logging to standard error for the command line. init_cli_logger builds the filter from
 * the given level and the environment, settles the colour choice once, and hands both to a
 * CliLogger installed as the process-wide logger. From then on each record passes the filter, is
 * turned into text by cli_log_format and is written under a lock.
 */
#include "cli/run/cli_logger.hpp"

#include "cli/output/stderr_write.hpp"
#include "cli/output/terminal_text.hpp"
#include "cli/run/log_targets.hpp"

#include "platform/log/style.hpp"

#include <cstdlib>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace bundra::cli {
namespace {

using platform::log::Level;
using platform::log::LevelFilter;
using platform::log::Style;

// Must view a null-terminated literal, because its data() goes straight to getenv.
constexpr std::string_view filter_variable_name = "BUNDRA_LOG";

struct LevelWord {
    std::string_view word;
    Style style;
};

// No value means the message is written without a leading word, as for Info.
std::optional<LevelWord> level_word(Level level) {
    switch (level) {
    case Level::Error: return LevelWord{"error", Style::bold_red()};
    case Level::Warn: return LevelWord{"warning", Style::bold_yellow()};
    case Level::Info: return std::nullopt;
    case Level::Debug: return LevelWord{"debug", {"\x1b[1m\x1b[36m", "\x1b[0m"}};
    case Level::Trace: return LevelWord{"trace", {"\x1b[36m", "\x1b[0m"}};
    }
    return std::nullopt;
}

class CliLogger final : public platform::log::Logger {
public:
    CliLogger(platform::log::TargetFilter filter, bool colour) : filter_(std::move(filter)), colour_(colour) {}

    bool enabled(Level level, std::string_view target) const override { return filter_.enabled(level, target); }

    void log(const platform::log::Record& record) override {
        // Filters again here, so a record passed in without a prior call to `enabled` is still
        // held back.
        if (!filter_.enabled(record.level, record.target)) return;
        const std::string text = cli_log_format(record, colour_);
        // One write per record under the lock, so records of several threads never interleave.
        std::lock_guard lock(mutex_);
        write_stderr_all(text);
    }

private:
    platform::log::TargetFilter filter_;
    bool colour_;
    std::mutex mutex_;
};

} // namespace

platform::log::TargetFilter cli_log_filter(LevelFilter level, std::optional<std::string_view> filter_variable) {
    // The variable's directives come first: among directives of one target the first one
    // decides, which is how they replace the built-in ones. A bare level replaces `level`.
    std::string spec(filter_variable.value_or(""));
    // With the variable set to "debug" the text is "debug," followed by the solver directive. When
    // it is unset the text begins with the comma, so the parser must accept an empty first entry.
    spec += fmt::format(",{}=warn", log_targets::solver_library);
    return platform::log::TargetFilter::parse(spec, level);
}

std::string cli_log_format(const platform::log::Record& record, bool colour) {
    // Styles inside the message are stripped before terminal_message_text sees it, and the level
    // word's own style is added afterwards, outside that call.
    const std::string message =
        terminal_message_text(colour ? std::string(record.message) : platform::log::strip_styles(record.message));
    const auto word = level_word(record.level);
    if (!word) return fmt::format("{}\n", message);
    const Style style = colour ? word->style : Style::plain();
    return fmt::format("{}{}{}: {}\n", style.start, word->word, style.reset, message);
}

bool init_cli_logger(LevelFilter level) {
    const char* variable = std::getenv(filter_variable_name.data());
    auto filter = cli_log_filter(level, variable ? std::optional<std::string_view>(variable) : std::nullopt);
    // Read before the filter is moved into the logger below.
    const LevelFilter most_verbose = filter.most_verbose();
    const bool colour = platform::log::use_colour(STDERR_FILENO, platform::log::color_choice_from_env());
    // set_logger reports success, while this function reports that another logger was there first,
    // so the result is inverted.
    if (!platform::log::set_logger(std::make_shared<CliLogger>(std::move(filter), colour))) return true;
    // Reached only after a successful install, which leaves the maximum level alone when another
    // logger stays in force.
    platform::log::set_max_level(most_verbose);
    return false;
}

} // namespace bundra::cli
