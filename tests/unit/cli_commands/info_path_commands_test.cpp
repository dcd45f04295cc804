/*
 * Checks the info commands when they are given a path, and the text of the summary they print.
 * Archives can be read but not edited, while a project directory accepts edits. Showing a summary
 * requires both project files, although a single field can be set with just one of them. The
 * summary cases build the record in memory and compare the whole text, including the notice about
 * hidden standard library usages.
 */
#include "cli/commands/info/info_commands.hpp"
#include "cli/commands/info/info_summary_print.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

namespace bundra::cli {
namespace {

namespace fs = platform::fs;

class InfoOnPaths : public ::testing::Test {
protected:
    // `root` is initialised from `dir`, so `dir` has to be declared first; it must also outlive
    // the files that the case creates below it.
    fs::TempDir dir = fs::TempDir::create().value();
    std::string root = dir.path();
};

TEST_F(InfoOnPaths, ArchivesAreReadOnlyAndSummariesNeedBothFiles) {
    // Not even a zip file: an edit is refused without reading it, a read names the file.
    const std::string archive = root + "/demo.kpar";
    ASSERT_TRUE(fs::fs_write(archive, "not a zip"));
    const auto set = cli_info_kpar(archive, FieldSet{FieldValue{InfoField::Version, std::string("2.0.0")}}, false);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error()->message(), "`set` cannot be used with kpar archives");
    const auto removal = cli_info_kpar(archive, FieldRemove{ListField::Topic, 1}, false);
    EXPECT_EQ(removal.error()->message(), "`remove` cannot be used with kpar archives");
    // Reading is allowed for archives, so this request gets past the check that stopped the two
    // edits and fails on the content instead.
    const auto get = cli_info_kpar(archive, FieldGet{InfoField::Version}, false);
    ASSERT_FALSE(get);
    EXPECT_TRUE(get.error()->message().starts_with("failed to read `.project.json`: ")) << get.error()->message();
    EXPECT_EQ(fs::fs_read_to_string(archive).value(), "not a zip");

    const std::string project = root + "/p";
    ASSERT_TRUE(fs::fs_create_dir(project));
    ASSERT_TRUE(fs::fs_write(project + "/.project.json", R"({"name": "p", "version": "1.0.0"})"));
    // The directory has no metadata file yet, which makes the summary fail. The edit further down
    // succeeds in the same directory.
    const auto summary = cli_info_show_path(project, {});
    ASSERT_FALSE(summary);
    EXPECT_EQ(platform::format_error_chain(*summary.error()),
              "invalid project with IRI `" + project + "`  caused by: project has .project.json but not .meta.json\n");
    // A directory is edited like the current project, without checking the value.
    ASSERT_TRUE(cli_info_kpar(project, FieldSet{FieldValue{InfoField::Version, std::string("v2")}}, false));
    EXPECT_NE(fs::fs_read_to_string(project + "/.project.json").value().find("\"v2\""), std::string::npos);

    // A path that does not exist fails with a different message from a directory that lacks one of
    // its files.
    const auto missing = cli_info_show_path(root + "/absent", {});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error()->message().starts_with("failed to get metadata for\n")) << missing.error()->message();
}

TEST(InfoSummary, HiddenStandardLibraryUsages) {
    model::InterchangeProjectInfoRaw info;
    info.name = "app";
    info.version = "1.0.0";
    info.maintainer = {"Ann", "Bob"};
    // With no usages at all the text says so; the notice about ignored usages is kept for the case
    // where some were filtered out.
    EXPECT_EQ(info_usages_text(info, {}), "Name: app\nVersion: 1.0.0\nMaintainer(s): Ann, Bob\nNo usages.\n");

    using Usage = model::InterchangeProjectUsageRaw;
    // An empty maintainer list drops its line from the text entirely.
    info.maintainer.clear();
    info.usage = {Usage{Usage::Resource{"urn:std", std::nullopt}}};
    // The second argument holds the IRIs to hide. The one usage present is in it, so nothing is
    // left to list and the wording is `All usages`.
    EXPECT_EQ(info_usages_text(info, {"urn:std"}),
              "Name: app\nVersion: 1.0.0\nAll usages are ignored. Standard library usages are not\n"
              "shown by default, unless `--include-std` is passed\n");
    // With one hidden and one visible usage the list appears, the version constraint follows in
    // parentheses, and the notice changes to `Some usages`.
    info.usage.push_back(Usage{Usage::Resource{"urn:lib", std::string("1.0")}});
    EXPECT_EQ(info_usages_text(info, {"urn:std"}),
              "Name: app\nVersion: 1.0.0\nUsages:\n    IRI `urn:lib` (1.0)\nSome usages are ignored. Standard library "
              "usages are not\nshown by default, unless `--include-std` is passed\n");
}

} // namespace
} // namespace bundra::cli
