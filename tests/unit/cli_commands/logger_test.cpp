#include "child_process.hpp"
#include "cli/commands/env/std_library_note.hpp"
#include "cli/run/cli_logger.hpp"
#include "cli/run/log_targets.hpp"
#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bundra::cli {
namespace {

using platform::log::Level;
using platform::log::LevelFilter;

TEST(CliLogFilter, BuiltInDirectivesAndTheFilterVariable) {
    struct Case {
        LevelFilter level;
        std::optional<std::string_view> variable;
        Level record;
        std::string_view target;
        bool passes;
    };
    const std::string_view solver = log_targets::solver_library;
    const Case cases[] = {
        // Default level: Info passes, Debug does not; the solver library stays at Warn.
        {LevelFilter::Info, std::nullopt, Level::Info, "bundra::commands::add", true},
        {LevelFilter::Info, std::nullopt, Level::Debug, "bundra::commands::add", false},
        {LevelFilter::Info, std::nullopt, Level::Info, solver, false},
        {LevelFilter::Info, std::nullopt, Level::Warn, solver, true},
        // -v: own debug records appear, the solver library still only warns.
        {LevelFilter::Debug, std::nullopt, Level::Debug, "bundra_core::discover", true},
        {LevelFilter::Debug, std::nullopt, Level::Debug, solver, false},
        // --quiet: the solver library's own directive is more specific than Error.
        {LevelFilter::Error, std::nullopt, Level::Warn, "bundra", false},
        {LevelFilter::Error, std::nullopt, Level::Warn, solver, true},
        // A bare level replaces the chosen level but not the solver library's directive.
        {LevelFilter::Info, "debug", Level::Debug, "bundra", true},
        {LevelFilter::Info, "debug", Level::Debug, solver, false},
        {LevelFilter::Info, "off", Level::Error, "bundra", false},
        // Naming the solver library's target replaces its built-in directive, either way.
        {LevelFilter::Info, "platform::pubgrub=trace", Level::Trace, solver, true},
        {LevelFilter::Error, "platform::pubgrub=off", Level::Error, solver, false},
        // The longest matching target prefix decides, by whole path segments.
        {LevelFilter::Info, "bundra::commands=trace,bundra::commands::add=error", Level::Trace,
         "bundra::commands::init", true},
        {LevelFilter::Info, "bundra::commands=trace,bundra::commands::add=error", Level::Info, "bundra::commands::add",
         false},
        {LevelFilter::Info, "bundra::commands=trace", Level::Trace, "bundra::commandsx", false},
        // A target without level allows everything for it.
        {LevelFilter::Info, "bundra_core::solve", Level::Trace, "bundra_core::solve::pubgrub", true},
    };
    for (const Case& c : cases) {
        const auto filter = cli_log_filter(c.level, c.variable);
        EXPECT_EQ(filter.enabled(c.record, c.target), c.passes)
            << c.variable.value_or("<unset>") << " " << platform::log::level_name(c.record) << " " << c.target;
    }
}

TEST(CliLogFilter, MostVerboseLevelCoversEveryDirective) {
    EXPECT_EQ(cli_log_filter(LevelFilter::Error, std::nullopt).most_verbose(), LevelFilter::Warn);
    EXPECT_EQ(cli_log_filter(LevelFilter::Info, std::nullopt).most_verbose(), LevelFilter::Info);
    EXPECT_EQ(cli_log_filter(LevelFilter::Info, "bundra::x=trace").most_verbose(), LevelFilter::Trace);
}

TEST(CliLogFormat, LevelWordsAndStyles) {
    struct Case {
        Level level;
        std::string_view plain;
        std::string_view coloured;
    };
    const Case cases[] = {
        {Level::Error, "error: m\n", "\x1b[1m\x1b[31merror\x1b[0m: m\n"},
        {Level::Warn, "warning: m\n", "\x1b[1m\x1b[33mwarning\x1b[0m: m\n"},
        {Level::Info, "m\n", "m\n"},
        {Level::Debug, "debug: m\n", "\x1b[1m\x1b[36mdebug\x1b[0m: m\n"},
        {Level::Trace, "trace: m\n", "\x1b[36mtrace\x1b[0m: m\n"},
    };
    for (const Case& c : cases) {
        const platform::log::Record record{c.level, "bundra::commands::add", "m"};
        EXPECT_EQ(cli_log_format(record, false), c.plain);
        EXPECT_EQ(cli_log_format(record, true), c.coloured);
    }
    // Styles inside a message (a progress line's verb) are dropped without colour.
    const platform::log::Record progress{Level::Info, "t", "\x1b[1m\x1b[32m     Syncing\x1b[0m env"};
    EXPECT_EQ(cli_log_format(progress, false), "     Syncing env\n");
    EXPECT_EQ(cli_log_format(progress, true), "\x1b[1m\x1b[32m     Syncing\x1b[0m env\n");
}

// A name from outside inside a record cannot send the terminal a command or forge a record of its
// own: its control characters are escaped; the program's own colours and line breaks stay.
TEST(CliLogFormat, ControlCharactersFromOutsideAreEscaped) {
    using namespace std::string_literals;
    const std::string message = "skipping `a\x1b]0;owned\x07\rb\0`\n  next"s;
    const platform::log::Record record{Level::Warn, "t", message};
    EXPECT_EQ(cli_log_format(record, false), "warning: skipping `a\\u{1b}]0;owned\\u{7}\\rb\\0`\n  next\n");
    const platform::log::Record styled{Level::Info, "t", "\x1b[1m\x1b[32m  Installing\x1b[0m `x\x1b[2Jy`"};
    EXPECT_EQ(cli_log_format(styled, true), "\x1b[1m\x1b[32m  Installing\x1b[0m `x\\u{1b}[2Jy`\n");
}

// The logger is process-wide and installed once, so every case runs in a fresh child.
TEST(CliLogger, WritesRecordsToStandardErrorAndKeepsTheFirstLogger) {
    const auto outcome = testing::run_in_child([] {
        ::unsetenv("BUNDRA_LOG");
        ::setenv("BUNDRA_LOG_STYLE", "auto", 1); // standard error is a pipe: no colour
        if (init_cli_logger(LevelFilter::Info)) std::_Exit(3);
        if (platform::log::max_level() != LevelFilter::Info) std::_Exit(4);
        platform::log::info("bundra::commands::add", "shown {}", 1);
        platform::log::warn("bundra", "careful");
        platform::log::debug("bundra", "hidden");
        platform::log::info(log_targets::solver_library, "hidden too");
        // A second logger is refused and the first one stays in force.
        if (!init_cli_logger(LevelFilter::Trace)) std::_Exit(5);
        platform::log::debug("bundra", "still hidden");
        if (platform::log::max_level() != LevelFilter::Info) std::_Exit(6);
    });
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.stderr_text, "shown 1\nwarning: careful\n");
}

TEST(CliLogger, FilterAndStyleVariablesApply) {
    const auto outcome = testing::run_in_child([] {
        ::setenv("BUNDRA_LOG", "trace", 1);
        ::setenv("BUNDRA_LOG_STYLE", "always", 1);
        if (init_cli_logger(LevelFilter::Info)) std::_Exit(3);
        if (platform::log::max_level() != LevelFilter::Trace) std::_Exit(4);
        platform::log::trace("bundra::x", "deep");
        platform::log::warn(log_targets::solver_library, "solver");
        platform::log::info(log_targets::solver_library, "solver info");
    });
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.stderr_text, "\x1b[36mtrace\x1b[0m: deep\n\x1b[1m\x1b[33mwarning\x1b[0m: solver\n");
}

TEST(CliLogger, QuietStillShowsSolverWarnings) {
    const auto outcome = testing::run_in_child([] {
        ::unsetenv("BUNDRA_LOG");
        ::setenv("BUNDRA_LOG_STYLE", "never", 1);
        if (init_cli_logger(LevelFilter::Error)) std::_Exit(3);
        platform::log::warn("bundra", "own warning");
        platform::log::warn(log_targets::solver_library, "solver warning");
        platform::log::error("bundra", "failed");
    });
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.stderr_text, "warning: solver warning\nerror: failed\n");
}

TEST(StdNote, LoggedAtInfoOnlyWhenInfoPasses) {
    const std::string expected = "\x1b[1m\x1b[32mnote\x1b[0m: SysML v2/KerML standard library packages will not be "
                                 "installed during sync,\n      since they should be provided by the tooling. If you "
                                 "want to install them,\n      pass `--include-std` flag";
    {
        auto capture = std::make_shared<platform::log::CaptureLogger>();
        platform::log::ScopedLoggerForTesting scoped(capture, LevelFilter::Info);
        note_std_not_installed();
        const auto entries = capture->entries();
        ASSERT_EQ(entries.size(), 1U);
        EXPECT_EQ(entries[0].level, Level::Info);
        EXPECT_EQ(entries[0].target, "bundra::logger");
        EXPECT_EQ(entries[0].message, expected);
        EXPECT_EQ(cli_log_format({Level::Info, "bundra::logger", expected}, false).substr(0, 6), "note: ");
    }
    {
        auto capture = std::make_shared<platform::log::CaptureLogger>();
        platform::log::ScopedLoggerForTesting scoped(capture, LevelFilter::Warn);
        note_std_not_installed();
        EXPECT_TRUE(capture->entries().empty());
    }
}

} // namespace
} // namespace bundra::cli
