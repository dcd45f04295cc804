#include "platform/log/capture_logger.hpp"
#include "platform/log/level_filter.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"
#include "platform/log/record_hold.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

namespace platform::log {
namespace {

// Counts how often it is formatted, to prove disabled records are never formatted.
struct Counted {
    int* count;
};

} // namespace
} // namespace platform::log

template <>
struct fmt::formatter<platform::log::Counted> : fmt::formatter<std::string_view> {
    auto format(const platform::log::Counted& c, fmt::format_context& ctx) const {
        ++*c.count;
        return fmt::formatter<std::string_view>::format("counted", ctx);
    }
};

namespace platform::log {
namespace {

TEST(Logger, LevelCheckComesBeforeFormatting) {
    auto capture = std::make_shared<CaptureLogger>();
    ScopedLoggerForTesting scope(capture, LevelFilter::Info);
    int formatted = 0;
    debug("bundra_core::test", "{}", Counted{&formatted});
    EXPECT_EQ(formatted, 0);
    info("bundra_core::test", "{} {}", Counted{&formatted}, 7);
    EXPECT_EQ(formatted, 1);
    ASSERT_EQ(capture->entries().size(), 1u);
    EXPECT_EQ(capture->entries()[0].target, "bundra_core::test");
    EXPECT_EQ(capture->entries()[0].message, "counted 7");
}

TEST(Logger, FirstInstallationWins) {
    auto capture = std::make_shared<CaptureLogger>();
    ScopedLoggerForTesting scope(capture, LevelFilter::Trace);
    EXPECT_FALSE(set_logger(std::make_shared<CaptureLogger>()));
    warn("t", "still here");
    EXPECT_EQ(capture->messages(), std::vector<std::string>{"still here"});
}

// Whoever formats a record, what reaches a logger shows no URL's user information; texts
// without it pass unchanged.
TEST(Logger, RecordsOfEveryLevelShowNoUserInformation) {
    auto capture = std::make_shared<CaptureLogger>();
    ScopedLoggerForTesting scope(capture, LevelFilter::Trace);
    trace("t", "GET `{}`", "https://user:secret@host/x");
    error("t", "usage IRI `{}` resolved to an error", "git+http://token@host:8080/r.git");
    log_progress("t", "Cloning", "project with IRI `https://u:p@h` to");
    info("t", "IRI `https://host/x` by support@example.org");
    EXPECT_EQ(capture->messages(), (std::vector<std::string>{
                                       "GET `https://<redacted>@host/x`",
                                       "usage IRI `git+http://<redacted>@host:8080/r.git` resolved to an error",
                                       "     Cloning project with IRI `https://<redacted>@h` to",
                                       "IRI `https://host/x` by support@example.org",
                                   }));
}

// Records held back reach the logger only when written, in their order and redacted; a nested
// hold keeps its own until it ends, a dropped one never shows, and other threads are not held.
TEST(Logger, HeldRecordsWaitForTheirTurn) {
    auto capture = std::make_shared<CaptureLogger>();
    ScopedLoggerForTesting scope(capture, LevelFilter::Trace);
    HeldRecords outer;
    {
        const RecordHold hold(outer);
        info("t", "first `{}`", "https://u:secret@host/x");
        {
            HeldRecords dropped;
            const RecordHold inner(dropped);
            info("t", "never shown");
        }
        std::thread([] { info("t", "another thread"); }).join();
        info("t", "second");
    }
    EXPECT_EQ(capture->messages(), std::vector<std::string>{"another thread"});
    info("t", "after the hold");
    outer.write();
    EXPECT_TRUE(outer.empty());
    EXPECT_EQ(capture->messages(), (std::vector<std::string>{"another thread", "after the hold",
                                                             "first `https://<redacted>@host/x`", "second"}));
}

// Runs `body` with this thread's records held in `held`.
template <class Body>
void holding(HeldRecords& held, Body body) {
    const RecordHold hold(held);
    body();
}

// A reading held whole, within which a fetch held its own records for a later turn: replayed
// with what that fetch's turn wrote, each batch goes where its hold began within the reading;
// what came of holds begun elsewhere, and records of no batch, go first.
TEST(Logger, ReplayedRecordsTakeLaterBatchesWhereTheirHoldsBegan) {
    auto capture = std::make_shared<CaptureLogger>();
    ScopedLoggerForTesting scope(capture, LevelFilter::Trace);
    HeldRecords elsewhere, reading, first_fetch, second_fetch, turn;
    holding(elsewhere, [] { info("t", "fetched before the reading"); });
    holding(reading, [&] {
        info("t", "reading begins");
        holding(first_fetch, [] { info("t", "first fetch"); });
        info("t", "between the fetches");
        holding(second_fetch, [] { info("t", "second fetch"); });
        info("t", "reading ends");
    });
    holding(turn, [&] {
        second_fetch.write();
        info("t", "of no batch");
        elsewhere.write();
        first_fetch.write();
    });
    EXPECT_TRUE(capture->messages().empty());
    reading.write_with(turn);
    EXPECT_TRUE(reading.empty());
    EXPECT_TRUE(turn.empty());
    EXPECT_EQ(capture->messages(),
              (std::vector<std::string>{"of no batch", "fetched before the reading", "reading begins", "first fetch",
                                        "between the fetches", "second fetch", "reading ends"}));
}

// A replay made within another hold (a reading taken during a reading held whole) is held there
// whole, in its order, and written with it.
TEST(Logger, ReplayWithinAHoldStaysHeldInOrder) {
    auto capture = std::make_shared<CaptureLogger>();
    ScopedLoggerForTesting scope(capture, LevelFilter::Trace);
    HeldRecords fetch, reading, outer, turn, nothing_later;
    holding(reading, [&] {
        info("t", "reading");
        holding(fetch, [] { info("t", "fetch"); });
    });
    holding(outer, [&] {
        info("t", "outer begins");
        holding(turn, [&] { fetch.write(); });
        reading.write_with(turn);
    });
    EXPECT_TRUE(capture->messages().empty());
    outer.write_with(nothing_later);
    EXPECT_EQ(capture->messages(), (std::vector<std::string>{"outer begins", "reading", "fetch"}));
}

TEST(TargetFilter, LongestTargetPrefixDecides) {
    const auto filter = TargetFilter::parse("warn,bundra_core=debug,bundra_core::auth=error", LevelFilter::Error);
    EXPECT_TRUE(filter.enabled(Level::Warn, "other"));
    EXPECT_FALSE(filter.enabled(Level::Info, "other"));
    EXPECT_TRUE(filter.enabled(Level::Debug, "bundra_core::commands"));
    EXPECT_FALSE(filter.enabled(Level::Warn, "bundra_core::auth::login"));
    EXPECT_FALSE(filter.enabled(Level::Debug, "bundra_core_other"));
    EXPECT_EQ(filter.most_verbose(), LevelFilter::Debug);
}

TEST(Progress, VerbRightAlignedInTwelveColumnsInHeaderStyle) {
    EXPECT_EQ(progress_line("Syncing", "env"), "     Syncing env");
    set_progress_header_style(Style::bold_green());
    EXPECT_EQ(progress_line("Installing", "`urn:x` 1.0"), "\x1b[1m\x1b[32m  Installing\x1b[0m `urn:x` 1.0");
    EXPECT_EQ(strip_styles(progress_line("Adding", "usage")), "      Adding usage");
    set_progress_header_style(Style::plain());
}

} // namespace
} // namespace platform::log
