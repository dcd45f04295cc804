#include "core/env/entry_check_mark.hpp"

#include "env_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bundra::env {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

InodeStatus inode_at(std::uint64_t inode, std::int64_t changed, std::int64_t modified, std::int64_t size = 96) {
    return {inode, changed, modified, size};
}

CopyStatus copy_at(std::int64_t changed, std::int64_t modified) {
    return {inode_at(11, changed, modified, 4096), inode_at(12, changed, modified), inode_at(13, changed, modified)};
}

EntryCheckMark two_copies() {
    EntryCheckMark mark;
    mark.env = {2049, 1311204};
    mark.lib = {2049, 1311207};
    mark.begun = 1'765'900'000 * kSecond + 123'456'789;
    mark.lib_names = inode_at(1311207, 1'765'899'000 * kSecond + 5, 1'765'899'000 * kSecond + 5, 24576);
    mark.copies["acme.lib1_1.0.0"] = copy_at(1'765'899'000 * kSecond + 1, 1'577'836'800 * kSecond);
    mark.copies["a name with spaces"] = {inode_at(21, -1, 0), inode_at(22, 5, std::numeric_limits<std::int64_t>::max()),
                                         inode_at(23, 7, std::numeric_limits<std::int64_t>::min(), 0)};
    return mark;
}

void expect_same(const EntryCheckMark& read, const EntryCheckMark& written) {
    EXPECT_EQ(read.env, written.env);
    EXPECT_EQ(read.lib, written.lib);
    EXPECT_EQ(read.begun, written.begun);
    EXPECT_EQ(read.lib_names, written.lib_names);
    ASSERT_EQ(read.copies.size(), written.copies.size());
    written.copies.for_each([&](std::string_view name, const CopyStatus& status) {
        const CopyStatus* found = read.copies.find(name);
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(*found, status) << name;
    });
}

std::int64_t nanos(const timespec& at) { return std::int64_t{at.tv_sec} * kSecond + at.tv_nsec; }

timespec changed_at(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_ctim;
}

// A marked status stands for reading a copy only when no change after the check began could
// share it: each time predates the check's beginning by the coarsest step the file system could
// have dated it in, and its status-change time is no whole second (where a clock set back could
// date a later change the same). Nothing overflows at the ends of the range.
TEST(EntryCheckMarkTest, AStatusStandsOnlyWhereNoLaterChangeCouldShareIt) {
    const std::int64_t begun = 1'700'000'010 * kSecond + 550'000'000;
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    const std::int64_t ten = 1'700'000'010 * kSecond;
    struct Case {
        const char* name;
        std::int64_t changed;
        std::int64_t modified;
        bool settled;
    };
    const std::vector<Case> cases = {
        {"a nanosecond before", begun - 1, begun - 1, true},
        {"in the tick the check began", begun, begun - 1, false},
        {"modified as the check began", begun - 1, begun, false},
        {"after it began (a clock set back since)", begun + kSecond + 7, begun - 1, false},
        {"steps of 100 ms, the step before", ten + 400'000'000, begun - 1, true},
        {"steps of 100 ms, could be as late", ten + 500'000'000, begun - 1, false},
        {"steps of 10 ms, the step before", ten + 540'000'000, begun - 1, true},
        {"modified in whole seconds, two before (cp -p)", begun - 1, ten - 2 * kSecond, true},
        {"modified in whole seconds, could be as late", begun - 1, ten - kSecond, false},
        {"changed in whole seconds, long before", ten - 1000 * kSecond, ten - 1000 * kSecond + 1, false},
        {"times before 1970", -kSecond - 1, -kSecond - 1, true},
        {"the latest time there is", most, begun - 1, false},
        {"the earliest time there is", least + 1, least, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CopyStatus all = copy_at(c.changed, c.modified);
        EXPECT_EQ(status_settled(all, begun), c.settled);
        // One part unsettled is enough.
        CopyStatus one = copy_at(begun - 1, begun - 1);
        one.meta = all.meta;
        EXPECT_EQ(status_settled(one, begun), c.settled);
        one = copy_at(begun - 1, begun - 1);
        one.dir = all.dir;
        EXPECT_EQ(status_settled(one, begun), c.settled);
    }
    EXPECT_FALSE(may_settle(inode_at(1, 1'700'000'000 * kSecond, 1)));
    EXPECT_TRUE(may_settle(inode_at(1, 1'700'000'000 * kSecond + 1, 1'700'000'000 * kSecond)));
    EXPECT_FALSE(status_settled(copy_at(1, 1), least));
    EXPECT_TRUE(status_settled(copy_at(most - 2 * kSecond, most - 2 * kSecond), most));
}

// The same rule, against its plain statement (the time plus the largest power of ten dividing its
// nanoseconds, two seconds for a whole second, is no later than the beginning): times with every
// count of trailing zeros, before and after 1970, at gaps on both sides of every power of ten.
TEST(EntryCheckMarkTest, AStatusSettlesAsItsCoarsestStepSays) {
    const auto step_of = [](std::int64_t at) {
        const std::int64_t within = at % kSecond;
        if (within == 0) return 2 * kSecond;
        std::int64_t step = 1;
        while (within % (step * 10) == 0)
            step *= 10;
        return step;
    };
    std::vector<std::int64_t> gaps = {-kSecond, -1, 0, 2 * kSecond - 1, 2 * kSecond, 3 * kSecond};
    for (std::int64_t power = 1; power <= kSecond; power *= 10)
        for (const std::int64_t near : {power - 1, power, power + 1, 2 * power, 9 * power, 10 * power - 1})
            gaps.push_back(near);
    for (const std::int64_t second : {std::int64_t{1'765'899'000}, std::int64_t{-3}})
        for (std::int64_t zeros = 0; zeros <= 9; ++zeros) {
            std::int64_t at = second * kSecond;
            if (zeros < 9) {
                std::int64_t power = 1;
                for (std::int64_t i = 0; i < zeros; ++i)
                    power *= 10;
                at += 7 * power;
            }
            for (const std::int64_t gap : gaps) {
                const std::int64_t begun = at + gap;
                SCOPED_TRACE(::testing::Message() << "at " << at << ", gap " << gap);
                const bool settled = at % kSecond != 0 && at + step_of(at) <= begun;
                EXPECT_EQ(inode_settled(inode_at(1, at, at), begun), settled);
                // The modification time alone may be in whole seconds.
                std::int64_t changed = begun - 2 * kSecond - 1;
                if (changed % kSecond == 0) --changed;
                EXPECT_EQ(inode_settled(inode_at(1, changed, at), begun), at + step_of(at) <= begun);
            }
        }
}

// The mark is read back as written, in one pass, its file's earlier time beside it; anything else
// in its place (damaged text, another layout, a link, a directory, a pipe, a file past the size
// the environment's entries allow) is no mark, and the check then reads every entry.
TEST(EntryCheckMarkTest, OnlyAMarkAsWrittenIsReadBack) {
    const testing::EnvDir dir;
    auto held = platform::fs::HeldDir::open(dir.root()).value();
    EXPECT_FALSE(read_entry_check_mark(held.fd(), 2));
    const EntryCheckMark mark = two_copies();
    std::int64_t begun = 0;
    {
        auto writer = begin_entry_check_mark(held, dir.root(), begun);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(finish_entry_check_mark(*writer, mark));
    }
    const std::string path = dir.path(std::string(kEntryCheckMarkName));
    const auto read = read_entry_check_mark(held.fd(), 2);
    ASSERT_TRUE(read);
    expect_same(read->mark, mark);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(read->device, static_cast<std::uint64_t>(st.st_dev));
    EXPECT_EQ(read->written, std::min(nanos(st.st_mtim), nanos(st.st_ctim)));
    // The writer's temporary file is gone; only the mark is left beside `env.toml`.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.root()))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{std::string(kEntryCheckMarkName), "env.toml"}));

    // `lib`'s names are told only where the check vouched for them.
    EntryCheckMark bare = two_copies();
    bare.lib_names.reset();
    const auto bare_read = parse_entry_check_mark(format_entry_check_mark(bare));
    ASSERT_TRUE(bare_read);
    expect_same(*bare_read, bare);

    const std::string text = format_entry_check_mark(mark);
    const std::string head = text.substr(0, text.find("copy "));
    const std::string line = "copy 1 2 3 4 5 6 7 8 9 10 11 12 ";
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"empty", ""},
        {"cut short", text.substr(0, text.size() - 1)},
        {"a copy twice", text + line + "acme.lib1_1.0.0\n"},
        {"a number garbled", head + "copy 1 2 3x 4 5 6 7 8 9 10 11 12 n\n"},
        {"a number too few", head + "copy 1 2 3 4 5 6 7 8 9 10 11 n\n"},
        {"a leading zero", head + "copy 01 2 3 4 5 6 7 8 9 10 11 12 n\n"},
        {"minus zero", head + "copy 1 -0 3 4 5 6 7 8 9 10 11 12 n\n"},
        {"a plus sign", head + "copy 1 +2 3 4 5 6 7 8 9 10 11 12 n\n"},
        {"a negative inode", head + "copy -1 2 3 4 5 6 7 8 9 10 11 12 n\n"},
        {"a negative size", head + "copy 1 2 3 -4 5 6 7 8 9 10 11 12 n\n"},
        {"a number past 64 bits", head + "copy 1 99999999999999999999 3 4 5 6 7 8 9 10 11 12 n\n"},
        {"no name", head + line.substr(0, line.size() - 1) + "\n"},
        {"a name with a slash", head + line + "lib/a\n"},
        {"a name of two dots", head + line + "..\n"},
        {"a name past NAME_MAX", head + line + std::string(256, 'n') + "\n"},
        {"no newline at the end", head + line + "n"},
        {"two spaces", head + "copy  1 2 3 4 5 6 7 8 9 10 11 12 n\n"},
        {"the layout before", "bundra entries checked\nboot b\nwall 1\noffset 1\n"},
        {"no lib", "bundra entries checked 2\nenv 1 2\nbegun 3\n"},
        {"the next layout", "bundra entries checked 3\nenv 1 2\nlib 1 3\nbegun 3\n"},
        {"lib's names cut short", "bundra entries checked 2\nenv 1 2\nlib 1 3\nbegun 3\nnames 3 4 5\n"},
        {"lib's names after a copy", head.substr(0, head.find("names")) + line + "n\nnames 3 4 5 6\n"},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        testing::write_file(dir.root(), std::string(kEntryCheckMarkName), bytes);
        EXPECT_FALSE(read_entry_check_mark(held.fd(), 3));
    }
    // Past the bound for as many copies as the environment records: not read at all, whatever
    // its size (a sparse file of a gigabyte here).
    testing::write_file(dir.root(), std::string(kEntryCheckMarkName), text);
    EXPECT_TRUE(read_entry_check_mark(held.fd(), 2));
    EXPECT_FALSE(read_entry_check_mark(held.fd(), 0));
    std::string many = head;
    for (int i = 0; i < 200; ++i)
        many += line + "n" + std::to_string(i) + "\n";
    testing::write_file(dir.root(), std::string(kEntryCheckMarkName), many);
    EXPECT_TRUE(read_entry_check_mark(held.fd(), 200));
    EXPECT_FALSE(read_entry_check_mark(held.fd(), 2));
    ASSERT_EQ(::truncate(path.c_str(), std::int64_t{1} << 30), 0);
    EXPECT_FALSE(read_entry_check_mark(held.fd(), std::size_t{1} << 20));
    for (const char* kind : {"link", "directory", "pipe"}) {
        SCOPED_TRACE(kind);
        std::filesystem::remove_all(path);
        const std::string elsewhere = dir.path("elsewhere");
        testing::write_file(dir.root(), "elsewhere", text);
        if (std::string_view(kind) == "link") std::filesystem::create_symlink(elsewhere, path);
        if (std::string_view(kind) == "directory") std::filesystem::create_directory(path);
        if (std::string_view(kind) == "pipe") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        EXPECT_FALSE(read_entry_check_mark(held.fd(), 2));
    }
}

// Every number of a mark is read as the one spelling the writer gives it, whatever its length
// and wherever it ends (eight digits and more, at a line's end, past 64 bits): each text below
// stands as an inode (unsigned) and as a time (signed), and is read exactly where the plain
// reading of the standard library reads the whole text to the same value.
TEST(EntryCheckMarkTest, NumbersReadAsTheirOneSpelling) {
    const std::vector<std::string> numbers = {"0",
                                              "7",
                                              "10",
                                              "99999999",
                                              "100000000",
                                              "12345678",
                                              "123456789",
                                              "1234567890123456",
                                              "12345678901234567",
                                              "1765899000000000001",
                                              "9223372036854775807",
                                              "9223372036854775808",
                                              "18446744073709551615",
                                              "18446744073709551616",
                                              "99999999999999999999",
                                              "100000000000000000000",
                                              "-1",
                                              "-9223372036854775807",
                                              "-9223372036854775808",
                                              "-9223372036854775809",
                                              "-18446744073709551615",
                                              "00",
                                              "007",
                                              "-0",
                                              "-07",
                                              "+1",
                                              "-",
                                              "1_0",
                                              "",
                                              "1x",
                                              " 1"};
    const auto plain = [](const std::string& text, auto value) -> std::optional<decltype(value)> {
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (error != std::errc{} || stop != end) return std::nullopt;
        if (std::to_string(value) != text) return std::nullopt; // leading zeros, `-0`
        return value;
    };
    const std::string head = "bundra entries checked 2\nenv 1 2\nlib 1 3\nbegun 5\n";
    for (const std::string& number : numbers) {
        SCOPED_TRACE(number);
        // Last on its line, then first, so that it ends both near and far from the text's end.
        const auto inode_mark = parse_entry_check_mark(head + "copy " + number + " 1 2 3 4 5 6 7 8 9 10 11 n\n");
        const auto time_mark = parse_entry_check_mark(head + "copy 1 2 3 4 5 6 7 8 9 10 11 " + number + " n\n");
        const auto begun_mark =
            parse_entry_check_mark("bundra entries checked 2\nenv 1 2\nlib 1 3\nbegun " + number + "\n");
        // Amid a line, with lines after it: read with the numbers around it sixteen bytes a step.
        const std::string after = "copy 1 2 3 4 5 6 7 8 9 10 11 12 after\n";
        const auto amid_mark = parse_entry_check_mark(head + "copy 1 2 3 4 5 " + number + " 7 8 9 10 11 12 n\n" + after);
        const auto as_inode = plain(number, std::uint64_t{});
        const auto as_time = plain(number, std::int64_t{});
        ASSERT_EQ(inode_mark.has_value(), as_inode.has_value());
        if (as_inode) { EXPECT_EQ(inode_mark->copies.find("n")->dir.inode, *as_inode); }
        // The time stands where a size must not be negative: the last number of a line is a size.
        const bool size_allowed = as_time && *as_time >= 0;
        ASSERT_EQ(time_mark.has_value(), size_allowed);
        if (size_allowed) { EXPECT_EQ(time_mark->copies.find("n")->meta.size, *as_time); }
        ASSERT_EQ(begun_mark.has_value(), as_time.has_value());
        if (as_time) { EXPECT_EQ(begun_mark->begun, *as_time); }
        ASSERT_EQ(amid_mark.has_value(), as_time.has_value());
        if (as_time) {
            EXPECT_EQ(amid_mark->copies.find("n")->project.changed, *as_time);
            EXPECT_EQ(amid_mark->copies.find("n")->project.modified, 7);
            EXPECT_EQ(amid_mark->copies.find("after")->meta.size, 12);
        }
    }
}

// A mark of many copies reads back as written whatever its numbers' lengths, every copy found by
// its name: across the lines, each number takes every length from one digit to the most it can
// have, and either sign where it may.
TEST(EntryCheckMarkTest, AMarkOfManyCopiesReadsBackAsWritten) {
    EntryCheckMark mark = two_copies();
    // A number of `digits` digits (1 to 20), from `seed`, no larger than `most`.
    const auto of_digits = [](std::size_t digits, std::uint64_t seed, std::uint64_t most) {
        std::uint64_t low = 1;
        for (std::size_t at = 1; at < digits; ++at)
            low *= 10;
        const std::uint64_t span = std::min(most - low, 8 * low) + 1;
        return low + (seed * 0x9E3779B97F4A7C15ull >> 7) % span;
    };
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    for (std::uint64_t copy = 0; copy < 400; ++copy) {
        CopyStatus status;
        std::uint64_t turn = copy;
        for (InodeStatus* inode : {&status.dir, &status.project, &status.meta}) {
            inode->inode = of_digits(1 + turn % 20, turn, std::numeric_limits<std::uint64_t>::max());
            const auto time = [&](std::uint64_t at) {
                const auto value = static_cast<std::int64_t>(of_digits(1 + at % 19, at, most));
                return at % 7 == 3 ? -value : value;
            };
            inode->changed = time(turn + 1);
            inode->modified = time(turn + 2);
            inode->size = static_cast<std::int64_t>(of_digits(1 + (turn + 3) % 19, turn + 3, most));
            turn += 5;
        }
        if (copy == 7) status.project.changed = std::numeric_limits<std::int64_t>::min();
        if (copy == 8) status.meta.size = std::numeric_limits<std::int64_t>::max();
        mark.copies[(copy % 3 == 0 ? "copy " : "copy-") + std::to_string(copy)] = status;
    }
    const auto read = parse_entry_check_mark(format_entry_check_mark(mark));
    ASSERT_TRUE(read);
    expect_same(*read, mark);
}

// A copy's name runs to its line's end, looked for sixteen bytes at a time: names of every length
// around those steps and around NAME_MAX, in a line before another and in the last line, are read
// exactly as long as a name may be; a `/` or NUL anywhere in one, or a name of `.`, `..` or
// nothing, is no mark.
TEST(EntryCheckMarkTest, NamesAreReadToTheirLinesEnd) {
    const std::string head = "bundra entries checked 2\nenv 1 2\nlib 1 3\nbegun 3\n";
    const std::string line = "copy 1 2 3 4 5 6 7 8 9 10 11 12 ";
    const auto parsed = [&](const std::string& name, bool last) {
        return parse_entry_check_mark(head +
                                      (last ? line + "z\n" + line + name + "\n" : line + name + "\n" + line + "z\n"));
    };
    for (const std::size_t length : {1, 2, 14, 15, 16, 17, 31, 32, 33, 254, 255, 256})
        for (const bool last : {false, true}) {
            SCOPED_TRACE(::testing::Message() << length << (last ? " last" : " before another"));
            std::string name(length, 'n');
            name.back() = 'e';
            const auto read = parsed(name, last);
            ASSERT_EQ(read.has_value(), length <= 255);
            if (read) {
                EXPECT_TRUE(read->copies.contains(name));
                EXPECT_TRUE(read->copies.contains("z"));
                EXPECT_EQ(read->copies.size(), 2u);
            }
        }
    // Also a name whose part after its fault would pass for a copy's line of its own.
    std::vector<std::string> faulty = {
        "", ".", "..", "/", std::string(1, '\0'), "a/" + line + "b", std::string("a\0", 2) + line + "b"};
    for (const std::size_t at : {0, 1, 15, 16, 17, 31})
        for (const char fault : {'/', '\0'}) {
            std::string name(32, 'n');
            name[at] = fault;
            faulty.push_back(name);
        }
    for (const std::string& name : faulty)
        for (const bool last : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << ::testing::PrintToString(name) << (last ? " last" : " before another"));
            EXPECT_FALSE(parsed(name, last));
        }
}

// A guessed position is only a place to look first: a wrong guess, one past the end, a name
// sharing a prefix with the guessed one and a name the copies do not hold all answer as the
// lookup does.
TEST(EntryCheckMarkTest, AGuessedPositionAnswersAsTheLookup) {
    MarkedCopies copies;
    for (const char* name : {"a", "ab", "b_1", "c_2"})
        copies[name] = CopyStatus{};
    const struct {
        const char* name;
        std::size_t guess;
    } cases[] = {{"a", 0},   {"a", 1},    {"ab", 0},  {"ab", 1},
                 {"c_2", 3}, {"c_2", 0},  {"b_1", 4}, {"b_1", MarkedCopies::npos},
                 {"b", 2},   {"none", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " at " << c.guess);
        EXPECT_EQ(copies.position(c.name, c.guess), copies.position(c.name));
        if (copies.contains(c.name)) {
            EXPECT_EQ(copies.name(copies.position(c.name, c.guess)), c.name);
        }
    }
}

// When a check begins its mark, the time it takes is the file system's own: the status-change
// time the new file gave the environment directory, between the times of a file changed before
// and one changed after.
TEST(EntryCheckMarkTest, TheCheckBeginsAtTheFileSystemsTime) {
    const testing::EnvDir dir;
    auto held = platform::fs::HeldDir::open(dir.root()).value();
    const std::string before = testing::write_file(dir.base(), "before", "");
    std::int64_t begun = 0;
    {
        auto writer = begin_entry_check_mark(held, dir.root(), begun);
        ASSERT_TRUE(writer);
        const std::string after = testing::write_file(dir.base(), "after", "");
        EXPECT_EQ(begun, nanos(changed_at(dir.root())));
        EXPECT_LE(nanos(changed_at(before)), begun);
        EXPECT_GE(nanos(changed_at(after)), begun);
    }
    // Not finished: nothing is left behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path(std::string(kEntryCheckMarkName))));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.root()), {}), 1);
}

} // namespace
} // namespace bundra::env
