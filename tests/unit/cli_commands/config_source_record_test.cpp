/*
 * Checks how a source for a project is recorded in the TOML configuration file. Each test prepares
 * the file, or leaves it out, adds a source and compares the whole resulting text, so that
 * comments, spacing and the order of tables count too. The cases cover a new file, an existing
 * entry, a new entry among others, and files that must be refused.
 */
#include "cli/commands/config_source_record.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/log/capture_logger.hpp"
#include "platform/log/logger.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace bundra::cli {
namespace {

using config::OverrideSource;
using Kind = OverrideSource::Kind;

// Each test gets its own empty folder. The configuration file does not exist until a test writes
// it, which the first test relies on.
class AddProjectSourceToConfig : public ::testing::Test {
protected:
    std::string read() { return platform::fs::fs_read_to_string(path).value(); }
    void write(std::string_view text) { ASSERT_TRUE(platform::fs::fs_write(path, text)); }

    platform::fs::TempDir dir = platform::fs::TempDir::create().value();
    // Built from `dir`, so it has to be declared after it.
    std::string path = dir.path() + "/bundra.toml";
};

TEST_F(AddProjectSourceToConfig, MissingFileIsCreatedWithOneEntry) {
    const auto log = std::make_shared<platform::log::CaptureLogger>();
    {
        // The inner block removes the capturing logger as soon as the call is over, and the
        // records stay readable through `log`.
        platform::log::ScopedLoggerForTesting scoped(log, platform::log::LevelFilter::Info);
        ASSERT_TRUE(add_project_source_to_config(path, "urn:kpar:lib", {Kind::LocalSrc, "../lib"}));
    }
    // The relative path is written exactly as it was passed. Each kind has its own key: LocalSrc
    // gives src_path here, while the tests below get remote_git and kpar_path.
    EXPECT_EQ(read(), "[[project]]\n"
                      "identifiers = [\n"
                      "    \"urn:kpar:lib\",\n"
                      "]\n"
                      "sources = [\n"
                      "    { src_path = \"../lib\" },\n"
                      "]\n");
    EXPECT_EQ(log->messages(), (std::vector<std::string>{
                                   "    Creating configuration file at `" + path + "`",
                                   "      Adding source for `urn:kpar:lib` to configuration file at `" + path + "`",
                               }));
}

TEST_F(AddProjectSourceToConfig, ReplacesSourcesOfTheFirstListingEntryAndKeepsTheRest) {
    // Two entries list urn:kpar:lib, and in the first it is not the first name. That entry must be
    // the one changed, and the second keeps its empty list.
    write("# shared settings\n"
          "[[project]]\n"
          "identifiers = [\"urn:kpar:other\", \"urn:kpar:lib\"]  # two names\n"
          "sources = [{ remote_kpar = \"https://example.org/lib.kpar\" }, { src_path = \"x\" }]\n"
          "\n"
          "[[project]]\n"
          "identifiers = [\"urn:kpar:lib\"]\n"
          "sources = []\n"
          "\n"
          "[[index]]\n"
          "url = \"https://index.example/\"\n");
    ASSERT_TRUE(add_project_source_to_config(path, "urn:kpar:lib", {Kind::RemoteGit, "https://example.org/lib.git"}));
    // The new source replaces both old ones instead of joining them. The comments, the one-line
    // identifiers and the index table come through unchanged.
    EXPECT_EQ(read(), "# shared settings\n"
                      "[[project]]\n"
                      "identifiers = [\"urn:kpar:other\", \"urn:kpar:lib\"]  # two names\n"
                      "sources = [\n"
                      "    { remote_git = \"https://example.org/lib.git\" },\n"
                      "]\n"
                      "\n"
                      "[[project]]\n"
                      "identifiers = [\"urn:kpar:lib\"]\n"
                      "sources = []\n"
                      "\n"
                      "[[index]]\n"
                      "url = \"https://index.example/\"\n");
}

TEST_F(AddProjectSourceToConfig, NewEntryGoesAfterTheLastProjectEntry) {
    // The comment above the index table belongs to what follows it. The new entry therefore has to
    // go between the last project table and this comment, not at the end of the file.
    write("[[project]]\n"
          "identifiers = [\"urn:kpar:lib\"]\n"
          "sources = [{ editable = \"../lib\" }]\n"
          "\n"
          "# indexes below\n"
          "[[index]]\n"
          "url = \"https://index.example/\"\n");
    // Identifiers are compared byte for byte: another letter case is another project.
    ASSERT_TRUE(add_project_source_to_config(path, "urn:kpar:LIB", {Kind::LocalKpar, "dist/a \"b\".kpar"}));
    // The quotes in the path are escaped with backslashes, so that the line stays a valid TOML
    // string.
    EXPECT_EQ(read(), "[[project]]\n"
                      "identifiers = [\"urn:kpar:lib\"]\n"
                      "sources = [{ editable = \"../lib\" }]\n"
                      "\n"
                      "[[project]]\n"
                      "identifiers = [\n"
                      "    \"urn:kpar:LIB\",\n"
                      "]\n"
                      "sources = [\n"
                      "    { kpar_path = \"dist/a \\\"b\\\".kpar\" },\n"
                      "]\n"
                      "\n"
                      "# indexes below\n"
                      "[[index]]\n"
                      "url = \"https://index.example/\"\n");
}

TEST_F(AddProjectSourceToConfig, RefusalsLeaveTheFileAsItWas) {
    // All three are valid TOML, but `project` is a single table, an inline array and a string. The
    // second is refused even though it lists the identifier, since entries have to be written as
    // [[project]] tables.
    const std::string cases[] = {
        "[project]\nidentifiers = [\"urn:kpar:lib\"]\n",
        "project = [{ identifiers = [\"urn:kpar:lib\"], sources = [] }]\n",
        "project = \"lib\"\n",
    };
    for (const auto& text : cases) {
        write(text);
        const auto added = add_project_source_to_config(path, "urn:kpar:lib", {Kind::LocalSrc, "../lib"});
        ASSERT_FALSE(added) << text;
        EXPECT_EQ(added.error().message(), "`project` should always be an array of tables");
        // The text is compared after the refusal, so a partly written change would be noticed.
        EXPECT_EQ(read(), text);
    }

    // The array is never closed, so parsing itself fails, before the form of `project` can be
    // looked at.
    write("project = [\n");
    const auto broken = add_project_source_to_config(path, "urn:kpar:lib", {Kind::LocalSrc, "../lib"});
    ASSERT_FALSE(broken);
    // The check covers the start of the message: the file's path and the kind of error. The
    // position and the parser's details after it are left open.
    EXPECT_TRUE(broken.error().message().starts_with("failed to parse configuration file at `" + path +
                                                     "`:\nTOML parse error at line"))
        << broken.error().message();
}

TEST_F(AddProjectSourceToConfig, DirectoryInPlaceOfTheFile) {
    // A folder now occupies the file's path, so the path exists but can be neither read as a
    // configuration nor treated as missing and created.
    ASSERT_TRUE(platform::fs::fs_create_dir(path));
    const auto added = add_project_source_to_config(path, "urn:kpar:lib", {Kind::LocalSrc, "../lib"});
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().message(), "`" + path + "` is not a file");
}

} // namespace
} // namespace bundra::cli
