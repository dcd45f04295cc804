#include "core/env/copy_project_into_dir.hpp"

#include "copy_test_support.hpp"

#include "core/project/sourced_project.hpp"
#include "platform/error/error.hpp"
#include "platform/zip/zip_writer.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace bundra::env {
namespace {

using namespace env_test;

constexpr int kMembers = 600; // enough to be split over threads

std::string member_path(int i) { return fmt::format("src/d{}/m{:03}.sysml", i % 7, i); }
std::string member_text(int i) { return fmt::format("package M{} {{ }}\n// {}\n", i, std::string(i % 300, 'x')); }

// A project of `kMembers` sources in a few directories, every third stored rather than deflated.
std::string write_large_archive(const std::string& path) {
    auto zip = platform::zip::ZipWriter::create(path).value();
    std::string checksum;
    for (int i = 0; i < kMembers; ++i)
        checksum += fmt::format(R"({}"{}":{{"value":"x","algorithm":"MD5"}})", i ? "," : "", member_path(i));
    EXPECT_TRUE(zip.add_entry(".project.json", {}, R"({"name":"big","publisher":"acme","version":"1.0.0","usage":[]})"));
    EXPECT_TRUE(zip.add_entry(".meta.json", {}, R"({"index":{},"created":"2024-01-01T00:00:00Z","checksum":{)" +
                                                    checksum + "}}"));
    for (int i = 0; i < kMembers; ++i) {
        const auto method = i % 3 == 0 ? platform::zip::Method::Stored : platform::zip::Method::Deflated;
        EXPECT_TRUE(zip.add_entry(member_path(i), {.method = method}, member_text(i)));
    }
    EXPECT_TRUE(zip.finish());
    return path;
}

// Flips one byte of the stored member `i`'s data, so that its CRC-32 no longer holds.
void corrupt_stored_member(const std::string& archive, int i) {
    ASSERT_EQ(i % 3, 0);
    std::string bytes = read_file(archive);
    const std::string text = member_text(i);
    const auto at = bytes.find(text);
    ASSERT_NE(at, std::string::npos);
    bytes[at] ^= 0x20;
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
}

// Makes the deflated member `i`'s data start with a block of the reserved type, which no inflater
// accepts.
void break_deflated_member(const std::string& archive, int i) {
    ASSERT_NE(i % 3, 0);
    std::string bytes = read_file(archive);
    const std::string name = member_path(i);
    const auto at = bytes.find(name); // the local header's copy comes first
    ASSERT_NE(at, std::string::npos);
    const auto extra = static_cast<unsigned char>(bytes[at - 2]) | static_cast<unsigned char>(bytes[at - 1]) << 8;
    bytes[at + name.size() + extra] = static_cast<char>(0xff);
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
}

std::map<std::string, std::string> expected_tree() {
    std::map<std::string, std::string> tree;
    for (int i = 0; i < kMembers; ++i)
        tree.emplace(member_path(i), shown(member_text(i)));
    return tree;
}

std::uint64_t members_bytes() {
    std::uint64_t total = 0;
    for (int i = 0; i < kMembers; ++i)
        total += member_text(i).size();
    return total;
}

class ArchiveMembersCopyTest : public ::testing::Test {
protected:
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    std::string archive = write_large_archive(platform::fs::join(work.path(), "big.kpar"));
    int targets = 0;

    std::string fresh_target() {
        const std::string target = platform::fs::join(work.path(), fmt::format("target{}", targets++));
        std::filesystem::create_directories(target);
        return target;
    }

    // The two roads a copy reads an archive by: a member extracted per file, or streamed.
    struct Road {
        std::string name;
        std::function<std::expected<void, CopyProjectError>(const std::string& target, project::ArchiveLimits)> copy;
    };
    std::vector<Road> roads() const {
        return {
            {"extracted", [this](const std::string& target, project::ArchiveLimits limits) {
                 project::LocalKparProject project(archive);
                 project.limits = limits;
                 return copy_project_into_dir(project, target);
             }},
            {"streamed", [this](const std::string& target, project::ArchiveLimits limits) {
                 project::LocalKparProject local(archive);
                 local.limits = limits;
                 const project::SourcedProject project(project::SourcedProject::LocalKpar{std::move(local)});
                 return copy_project_into_dir(project, target);
             }},
        };
    }
};

TEST_F(ArchiveMembersCopyTest, EveryMemberArrivesWholeAndCountsAgainstTheArchive) {
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.name);
        const std::string target = fresh_target();
        ASSERT_TRUE(road.copy(target, {}).has_value());
        auto tree = tree_of(target);
        EXPECT_EQ(tree.erase(".project.json") + tree.erase(".meta.json"), 2u);
        EXPECT_EQ(tree, expected_tree());
    }
    // What a split copy unpacked is counted like one member at a time: one byte less allowance
    // and the copy is refused.
    const project::ArchiveLimits limits{.unpacked_bytes = members_bytes() - 1};
    for (const Road& road : roads()) {
        SCOPED_TRACE(road.name);
        const auto refused = road.copy(fresh_target(), limits);
        ASSERT_FALSE(refused.has_value());
        EXPECT_NE(platform::format_error_chain(refused.error()).find("past its limit"), std::string::npos)
            << platform::format_error_chain(refused.error());
    }
}

// The threads write each member unnamed and name it once whole; a target that already has a
// member's name is handled as a copy by name handles it: a file there is replaced, a directory
// there refuses the copy. Members keep the usual permissions.
TEST_F(ArchiveMembersCopyTest, NamesAlreadyTakenInTheTargetAreHandledAsByName) {
    const std::filesystem::path taken = member_path(301);
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path& target)> take;
        bool copied;
    };
    const std::vector<Case> cases = {
        {"an older file", [&](const auto& target) { write_file(target.string(), taken.string(), "older\n"); }, true},
        {"a directory", [&](const auto& target) { std::filesystem::create_directories(target / taken / "d"); }, false},
    };
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const Case& c : cases) {
        for (const Road& road : roads()) {
            SCOPED_TRACE(c.name + ", " + road.name);
            const std::string target = fresh_target();
            c.take(target);
            write_file(target, "notes.txt", "kept\n");
            const auto copied = road.copy(target, {});
            ASSERT_EQ(copied.has_value(), c.copied);
            if (!c.copied) continue;
            auto tree = tree_of(target);
            EXPECT_EQ(tree.erase(".project.json") + tree.erase(".meta.json"), 2u);
            EXPECT_EQ(tree.extract("notes.txt").mapped(), "kept\n");
            EXPECT_EQ(tree, expected_tree());
            EXPECT_EQ(std::filesystem::status(std::filesystem::path(target) / member_path(7)).permissions(),
                      static_cast<std::filesystem::perms>(0666 & ~mask));
        }
    }
}

// Two members broken in different ways far apart: the copy reports the first in the metadata's
// order, as a copy of one member at a time does, whichever thread met which first.
TEST_F(ArchiveMembersCopyTest, TheFirstBrokenMemberInOrderIsReported) {
    const std::string prefix = "project read error: failed to retrieve file from zip archive: invalid Zip archive: ";
    struct Case {
        std::string name;
        bool stored_broken;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"both broken", true, "Invalid checksum"},
        {"the later one only", false, "Corrupt deflate stream"},
    };
    const std::string sound = read_file(archive);
    for (const Case& c : cases) {
        std::ofstream(archive, std::ios::binary | std::ios::trunc) << sound;
        if (c.stored_broken) corrupt_stored_member(archive, 99);
        break_deflated_member(archive, 502);
        for (const Road& road : roads()) {
            SCOPED_TRACE(c.name + ", " + road.name);
            const auto copied = road.copy(fresh_target(), {});
            ASSERT_FALSE(copied.has_value());
            EXPECT_EQ(platform::format_error_chain(copied.error()), prefix + c.reason);
        }
    }
}

} // namespace
} // namespace bundra::env
