/*
 * Checks the functions that write a project's two JSON records to disk. The tests cover the
 * overwrite flag, the exact text produced, writing through a symlink, and the error given when the
 * file cannot be created. Each test works in its own temporary directory.
 */
#include "core/model/project_file_path.hpp"
#include "core/project/project_record_writers.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace bundra::project {
namespace {

using namespace platform::fs;

class ProjectRecordWriters : public ::testing::Test {
protected:
    TempDir tmp = TempDir::create().value();
    std::string dir() const { return tmp.path(); }
    void put(std::string_view name, std::string_view text) const {
        ASSERT_TRUE(fs_write(model::project_file_path(dir(), name), text).has_value());
    }
    // An unreadable file yields "<missing>", so a comparison fails with a visible value.
    std::string content(std::string_view name) const {
        return fs_read_to_string(model::project_file_path(dir(), name)).value_or("<missing>");
    }
};

const model::InterchangeProjectInfoRaw kWrittenInfo{.name = "a", .publisher = "p", .version = "1.0.0"};
// Two-space indentation, a final newline, and no keys beyond the three fields set above.
const std::string kWrittenInfoText = "{\n  \"name\": \"a\",\n  \"publisher\": \"p\",\n  \"version\": \"1.0.0\"\n}\n";

TEST_F(ProjectRecordWriters, WritersRefuseToOverwriteUnlessAsked) {
    put(".project.json", "old");
    // A directory under the record's name also counts as existing.
    ASSERT_TRUE(fs_create_dir(dir() + "/.meta.json").has_value());
    auto info = write_project_info_file(dir(), kWrittenInfo, false);
    ASSERT_FALSE(info.has_value());
    EXPECT_EQ(info.error().message(), "`.project.json` already exists");
    EXPECT_EQ(content(".project.json"), "old");
    auto meta = write_project_meta_file(dir(), model::InterchangeProjectMetadataRaw{.created = "c"}, false);
    ASSERT_FALSE(meta.has_value());
    EXPECT_EQ(meta.error().message(), "'.meta.json' already exists");

    ASSERT_TRUE(write_project_info_file(dir(), kWrittenInfo, true).has_value());
    EXPECT_EQ(content(".project.json"), kWrittenInfoText);
}

TEST_F(ProjectRecordWriters, WritingThroughALinkKeepsTheLink) {
    // The link dangles, as real.json does not exist yet. Writing without permission to overwrite
    // still succeeds and creates the target, which is resolved relative to the link's own
    // directory.
    ASSERT_EQ(::symlink("real.json", model::project_info_path(dir()).c_str()), 0);
    ASSERT_TRUE(write_project_info_file(dir(), kWrittenInfo, false).has_value());
    EXPECT_EQ(content("real.json"), kWrittenInfoText);
    auto kind = fs_metadata(model::project_info_path(dir()));
    ASSERT_TRUE(kind.has_value());
    // readlink adds no terminator; the zeroed array and the size reduced by one guarantee it. The
    // call fails on a regular file, so a positive length proves the link was not replaced.
    char target[64] = {};
    ASSERT_GT(::readlink(model::project_info_path(dir()).c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "real.json");
}

TEST_F(ProjectRecordWriters, CreationFailureNamesTheFile) {
    // The parent directory is absent and is not created, even with overwriting allowed. The error
    // keeps the failed operation and the full path as separate values.
    auto written = write_project_meta_file(dir() + "/missing", model::InterchangeProjectMetadataRaw{.created = "c"}, true);
    ASSERT_FALSE(written.has_value());
    const auto& io = std::get<model::ProjectError::Io>(written.error().variant());
    EXPECT_EQ(io.source.kind(), FsIoError::Kind::CreateFile);
    EXPECT_EQ(io.source.path(), dir() + "/missing/.meta.json");
}

} // namespace
} // namespace bundra::project
