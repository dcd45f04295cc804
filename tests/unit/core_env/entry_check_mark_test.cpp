#include "core/env/entry_check_mark.hpp"

#include "env_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace bundra::env {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

ClockReading reading(std::int64_t wall, std::int64_t offset, std::string boot = "boot-a") {
    return {wall, offset, std::move(boot)};
}

// Whether a mark is trusted, and how far: only in the boot that made it, never when dated ahead
// of the clock, and lowered by as much as the wall clock was set back since.
TEST(EntryCheckMarkTest, AMarkIsTrustedOnlyWhereTheClocksBearItOut) {
    const std::int64_t wall = 1'700'000'000 * kSecond;
    const std::int64_t offset = 1'690'000'000 * kSecond;
    struct Case {
        const char* name;
        ClockReading mark;
        ClockReading now;
        std::optional<std::int64_t> in_force;
    };
    const std::vector<Case> cases = {
        {"an hour later", reading(wall, offset), reading(wall + 3600 * kSecond, offset), wall},
        {"at once", reading(wall, offset), reading(wall, offset), wall},
        {"clock set forward", reading(wall, offset), reading(wall + 7200 * kSecond, offset + 3600 * kSecond), wall},
        {"dated ahead of the clock", reading(wall, offset), reading(wall - 1, offset), std::nullopt},
        {"clock set back a minute, two minutes ago", reading(wall, offset),
         reading(wall + 60 * kSecond, offset - 60 * kSecond), wall - 60 * kSecond},
        {"another boot", reading(wall, offset), reading(wall + kSecond, offset, "boot-b"), std::nullopt},
        {"boot unknown then", reading(wall, offset, ""), reading(wall + kSecond, offset, ""), std::nullopt},
        {"boot unknown now", reading(wall, offset), reading(wall + kSecond, offset, ""), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mark_in_force(c.mark, c.now), c.in_force);
    }
}

// A file time shows a change before the mark only when no later time could have been rounded
// down to it: equal times and whole seconds in the mark's second (or the one before) count as
// changed.
TEST(EntryCheckMarkTest, EqualAndCoarseFileTimesCountAsChanged) {
    const std::int64_t mark = 1'700'000'010 * kSecond + 500'000'000;
    struct Case {
        timespec at;
        bool predates;
    };
    const std::vector<Case> cases = {
        {{1'700'000'010, 499'999'999}, true},
        {{1'700'000'010, 500'000'000}, false}, // equal
        {{1'700'000'010, 500'000'001}, false},
        {{1'700'000'011, 123}, false},
        {{1'700'000'010, 0}, false},           // whole seconds: could be 10.9
        {{1'700'000'009, 0}, false},           // two-second steps: could be 10.9 too
        {{1'700'000'008, 0}, true},
        {{1'700'000'010, 400'000'000}, true},  // steps of 100 ms at most: 10.4 to 10.499…
        {{1'700'000'010, 490'000'000}, true},  // steps of 10 ms at most
        {{1'700'000'010, 420'000'000}, true},
        {{1'600'000'000, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.tv_sec) + "." + std::to_string(c.at.tv_nsec));
        EXPECT_EQ(time_predates(c.at, mark), c.predates);
    }
}

// The mark is read back as written; anything else in its place (damaged text, a link, a
// directory, a pipe, a file past its size) is no mark, and the check then reads every entry.
TEST(EntryCheckMarkTest, OnlyAMarkAsWrittenIsReadBack) {
    const testing::EnvDir dir;
    auto held = platform::fs::HeldDir::open(dir.root()).value();
    const ClockReading now = read_clock();
    EXPECT_FALSE(read_entry_check_mark(held.fd()));
    ASSERT_TRUE(write_entry_check_mark(held, dir.root(), now));
    const auto read = read_entry_check_mark(held.fd());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->wall, now.wall);
    EXPECT_EQ(read->offset, now.offset);
    EXPECT_EQ(read->boot, now.boot);
    EXPECT_FALSE(now.boot.empty());

    const std::string mark = dir.path(std::string(kEntryCheckMarkName));
    const std::string text = format_entry_check_mark(now);
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"empty", ""},
        {"cut short", text.substr(0, text.size() - 1)},
        {"a line more", text + "wall 1\n"},
        {"a number garbled", fmt::format("bundra entries checked\nboot {}\nwall 12x\noffset 1\n", now.boot)},
        {"lines swapped", fmt::format("bundra entries checked\nboot {}\noffset 1\nwall 1\n", now.boot)},
        {"no boot", "bundra entries checked\nwall 1\noffset 1\n"},
        {"past its size", text + std::string(300, '\n')},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        testing::write_file(dir.root(), std::string(kEntryCheckMarkName), bytes);
        EXPECT_FALSE(read_entry_check_mark(held.fd()));
    }
    for (const char* kind : {"link", "directory", "pipe"}) {
        SCOPED_TRACE(kind);
        std::filesystem::remove_all(mark);
        const std::string elsewhere = dir.path("elsewhere");
        testing::write_file(dir.root(), "elsewhere", text);
        if (std::string_view(kind) == "link") std::filesystem::create_symlink(elsewhere, mark);
        if (std::string_view(kind) == "directory") std::filesystem::create_directory(mark);
        if (std::string_view(kind) == "pipe") {
            ASSERT_EQ(::mkfifo(mark.c_str(), 0600), 0);
        }
        EXPECT_FALSE(read_entry_check_mark(held.fd()));
    }
}

} // namespace
} // namespace bundra::env
