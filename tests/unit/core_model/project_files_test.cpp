/*
 * Reads project records from directories, archives and memory, and pins what is absent, what is an
 * error and which error comes first. Reading a directory takes `.project.json` first, compares it
 * with the expected name and publisher, and only then takes `.meta.json`. A record that is not
 * there gives an empty optional inside a successful result; one that is there but unreadable gives
 * an error naming it. Most tests write both records with put() and then spoil one.
 */
#include "core/model/local_src_project_files.hpp"
#include "core/model/project_contents.hpp"
#include "core/model/project_file_limit.hpp"
#include "core/model/project_file_path.hpp"
#include "core/model/project_info_file.hpp"
#include "core/model/project_metadata_file.hpp"

#include "platform/error/error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/zip/zip_writer.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace bundra::model {
namespace {

using namespace platform::fs;

class ProjectFiles : public ::testing::Test {
protected:
    TempDir tmp = TempDir::create().value();
    std::string dir() const { return tmp.path(); }
    // The ASSERT ends only this helper, so a failed write is recorded but the calling test goes
    // on.
    void put(std::string_view name, std::string_view text) const {
        ASSERT_TRUE(fs_write(project_file_path(dir(), name), text).has_value());
    }
    std::string content(std::string_view name) const {
        return fs_read_to_string(project_file_path(dir(), name)).value_or("<missing>");
    }
};

// The record and the text below describe the same project and must be changed together: the
// archive test writes the text and expects the record.
const InterchangeProjectInfoRaw kInfo{.name = "a", .publisher = "p", .version = "1.0.0"};
const std::string kInfoText = "{\n  \"name\": \"a\",\n  \"publisher\": \"p\",\n  \"version\": \"1.0.0\"\n}\n";

TEST_F(ProjectFiles, ReadingADirectoryWithoutFilesGivesNothing) {
    auto files = read_local_src_project({.project_path = dir()});
    ASSERT_TRUE(files.has_value());
    EXPECT_FALSE(files->first || files->second);
    // An expected name is not a demand that the project exists: with no record to compare, even a
    // missing directory gives an empty result.
    auto missing = read_local_src_project({.project_path = dir() + "/nowhere", .expected_name = "x"});
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->first || missing->second);
    // The outer value says that reading worked, the inner one that there was no project record to
    // take usages from.
    EXPECT_FALSE(local_project_read_usages({.project_path = dir()}).value().has_value());
}

TEST_F(ProjectFiles, ReadingFailuresAndExpectations) {
    put(".project.json", R"({"name":"Lib","publisher":"p","version":"1"})");
    // This is broken on purpose. Only the case without expectations gets as far as parsing it; the
    // others must fail before that.
    put(".meta.json", "{");
    struct Case {
        LocalSrcProject project;
        std::string message;
    };
    const Case cases[] = {
        {{.expected_name = "lib"}, "project name `Lib` does not match expected `lib`"},
        {{.expected_publisher = std::optional<std::string>()},
         "project publisher `p` does not match expected `<none>`"},
        {{.expected_name = "x", .expected_publisher = std::optional<std::string>("q")},
         "project publisher `p` does not match expected `q`"},
        {{},
         "project deserialization error: failed to deserialize `.meta.json`: EOF while parsing an object at line 1 "
         "column 1"},
    };
    // Taken by copy because the table is const and the directory is known only at run time.
    for (auto c : cases) {
        c.project.project_path = dir();
        auto files = read_local_src_project(c.project);
        ASSERT_FALSE(files.has_value()) << c.message;
        EXPECT_EQ(files.error().message(), c.message);
    }
    put(".project.json", R"({"name":"Lib","version":"1"})");
    auto found = read_local_src_project({.project_path = dir(), .expected_publisher = std::optional<std::string>("q")});
    EXPECT_EQ(found.error().message(), "project publisher `<none>` does not match expected `q`");
}

TEST_F(ProjectFiles, AnEmptyProjectFileFailsBeforeTheMetadataIsRead) {
    put(".project.json", "");
    put(".meta.json", "{");
    auto files = read_local_src_project({.project_path = dir()});
    ASSERT_FALSE(files.has_value());
    // The chain equals the plain message, so the decoding error carries no separate cause. The
    // broken `.meta.json` is not mentioned, as reading stopped at the first record.
    EXPECT_EQ(platform::format_error_chain(files.error()),
              "project deserialization error: failed to deserialize `.project.json`: EOF while parsing a value at line "
              "1 column 0");
}

// Error 21 is EISDIR on Linux, so the expected text is tied to that platform.
TEST_F(ProjectFiles, ADirectoryNamedLikeTheFileFailsWhileDecoding) {
    ASSERT_TRUE(fs_create_dir(project_info_path(dir())).has_value());
    auto files = read_local_src_project({.project_path = dir()});
    ASSERT_FALSE(files.has_value());
    // A directory opens but cannot be read: the decoder reports the failure without a position.
    EXPECT_TRUE(files.error().message().starts_with("project deserialization error: failed to deserialize "
                                                    "`.project.json`: Is a directory (os error 21)"))
        << files.error().message();
}

TEST_F(ProjectFiles, RecordsLargerThanTheLimitAreRefusedWhileReading) {
    // Valid JSON (whitespace) one byte past the limit: the size, not the syntax, must stop the read.
    const std::string meta_text = R"({"index":{},"created":"c"})";
    // Both records are made valid first and then one is overwritten. Otherwise the oversized
    // `.project.json` of the first round would still be there in the second and hide the result
    // for `.meta.json`.
    for (std::string_view name : {".project.json", ".meta.json"}) {
        put(".project.json", kInfoText);
        put(".meta.json", meta_text);
        // Two braces and limit - 1 spaces make limit + 1 bytes.
        put(name, "{" + std::string(project_file_limit() - 1, ' ') + "}");
        auto files = read_local_src_project({.project_path = dir()});
        ASSERT_FALSE(files.has_value()) << name;
        EXPECT_EQ(files.error().message(), "project deserialization error: failed to deserialize `" + std::string(name) +
                                               "`: file is larger than the limit of " +
                                               std::to_string(project_file_limit()) + " bytes");
    }
    std::string at_limit = meta_text;
    // Padding after the opening brace brings the text to exactly the limit, which must still be
    // accepted. The subtraction is unsigned, so the limit must not be smaller than the text.
    at_limit.insert(1, project_file_limit() - meta_text.size(), ' ');
    // The last round left a valid `.project.json`, so only this record needs replacing.
    put(".meta.json", at_limit);
    EXPECT_TRUE(read_local_src_project({.project_path = dir()}).has_value());
}

TEST_F(ProjectFiles, NarrowReads) {
    put(".project.json", R"({"name":"a","version":"2.0.0"})");
    const LocalSrcProject project{.project_path = dir()};
    EXPECT_EQ(local_project_read_version(project).value(), "2.0.0");
    // A record without a usage list gives an empty list, not an empty optional; the latter is kept
    // for a missing record.
    EXPECT_EQ(local_project_read_usages(project).value(), std::vector<InterchangeProjectUsageRaw>{});
    EXPECT_FALSE(local_project_read_info(project).value()->publisher.has_value());

    ProjectContents memory;
    EXPECT_FALSE(project_contents_read_usages(memory).has_value());
    EXPECT_FALSE(project_contents_read_version(memory).has_value());
    memory.info = kInfo;
    EXPECT_EQ(project_contents_read_version(memory), "1.0.0");
}

TEST_F(ProjectFiles, ArchiveEntriesAreReadUnderTheProjectRoot) {
    const std::string archive_path = dir() + "/p.kpar";
    {
        // The writer lives in its own block, so it is finished and destroyed before the archive is
        // opened for reading.
        auto zip = platform::zip::ZipWriter::create(archive_path).value();
        ASSERT_TRUE(zip.start_entry("root/.project.json", {}).has_value());
        ASSERT_TRUE(zip.write(kInfoText).has_value());
        ASSERT_TRUE(zip.start_entry("root/.meta.json", {}).has_value());
        // Valid JSON but not a record: it must be an error, not be taken for a missing entry.
        ASSERT_TRUE(zip.write("null").has_value());
        ASSERT_TRUE(zip.finish().has_value());
    }
    auto archive = platform::zip::ZipReader::open(archive_path).value();
    EXPECT_EQ(read_project_info_json("root", archive).value(), kInfo);
    // A trailing slash on the root makes no difference.
    EXPECT_EQ(read_project_info_json("root/", archive).value(), kInfo);
    // Without a root the entries are looked up at the top of the archive, where there are none.
    EXPECT_FALSE(read_project_info_json(std::nullopt, archive).value().has_value());
    EXPECT_FALSE(read_project_meta_json(std::nullopt, archive).value().has_value());
    auto meta = read_project_meta_json("root", archive);
    ASSERT_FALSE(meta.has_value());
    EXPECT_EQ(meta.error().message(), "project deserialization error: failed to deserialize `.meta.json`: invalid "
                                      "type: null, expected struct InterchangeProjectMetadataG at line 1 column 4");
}

} // namespace
} // namespace bundra::model
