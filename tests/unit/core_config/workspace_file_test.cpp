/*
 * Exercises `read_workspace_file` from file text to result, covering accepted forms, unknown
 * metamodels, invalid identifiers, malformed JSON and a missing file. Most tests go through
 * `read_text`, which writes the text into a `FileTree`, reads it under a capturing logger and
 * returns the result together with the warnings and the file's path. The tests can thus check what
 * was returned and what was logged by the same read.
 */
#include "core/config/workspace_file.hpp"

#include "tests/unit/core_config/file_tree.hpp"

#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

namespace bundra::config {
namespace {

using testing::FileTree;

constexpr const char* kSysml = "https://www.omg.org/spec/SysML/20250201";
constexpr const char* kKerml = "https://www.omg.org/spec/KerML/20250201";

struct Read {
    std::expected<LocalWorkspace, WorkspaceFileError> result;
    std::vector<std::string> warnings;
    std::string file;
};

Read read_text(const FileTree& tree, const std::string& json) {
    auto logger = std::make_shared<platform::log::CaptureLogger>();
    // The logger must be in place before the read, or its warnings would be missed. Trace level
    // lets everything through, so an extra message of lower severity fails the level check in the
    // loop below instead of going unnoticed.
    platform::log::ScopedLoggerForTesting scope(logger, platform::log::LevelFilter::Trace);
    const std::string file = tree.write(".workspace.json", json);
    Read read{read_workspace_file(tree.root()), {}, file};
    for (const auto& entry : logger->entries()) {
        EXPECT_EQ(entry.level, platform::log::Level::Warn);
        EXPECT_EQ(entry.target, "bundra_core::workspace");
        read.warnings.push_back(entry.message);
    }
    return read;
}

// Takes raw JSON, so a string must bring its own quotes, while `null` can be passed bare.
std::string with_metamodel(const std::string& metamodel_json) {
    return R"({"projects": [], "meta": {"metamodel": )" + metamodel_json + "}}";
}

TEST(WorkspaceFile, ReadsMembersInOrderAndKeepsPathsAsWritten) {
    FileTree tree;
    // The keys `note`, `extra` and `other` belong to no record; the read must still succeed and
    // log nothing about them.
    const auto read = read_text(tree, R"({
        "projects": [
            {"path": "/abs/one", "iris": ["urn:kpar:one", "pkg:bundra/acme/one"], "note": 1},
            {"path": "../two", "iris": []}
        ],
        "meta": {"metamodel": ")" + std::string(kSysml) +
                                          R"(", "extra": true},
        "other": {}
    })");
    ASSERT_TRUE(read.result) << read.result.error().message();
    const LocalWorkspace& workspace = *read.result;
    // The root is the directory passed in, and project paths are not resolved against it:
    // `/abs/one` and `../two` come back unchanged.
    EXPECT_EQ(workspace.root, tree.root());
    ASSERT_EQ(workspace.info.projects.size(), 2u);
    EXPECT_EQ(workspace.info.projects[0].path, "/abs/one");
    ASSERT_EQ(workspace.info.projects[0].iris.size(), 2u);
    EXPECT_EQ(workspace.info.projects[0].iris[1].as_str(), "pkg:bundra/acme/one");
    EXPECT_EQ(workspace.info.projects[1].path, "../two");
    EXPECT_TRUE(workspace.info.projects[1].iris.empty());
    EXPECT_EQ(workspace.info.meta->metamodel->as_str(), kSysml);
    EXPECT_TRUE(read.warnings.empty());
}

TEST(WorkspaceFile, MetadataForms) {
    struct Case {
        std::string json;
        // Tells a missing or null `meta` from an empty one, which the metamodel alone cannot do,
        // as it is absent in all of these.
        bool has_meta;
        std::optional<std::string> metamodel;
        bool warns;
    };
    // Known metamodels are matched by exact text. A trailing slash, another date or an upper-case
    // scheme each makes the identifier unknown, yet the read succeeds, keeps the text as written
    // and only warns.
    const Case cases[] = {
        {R"({"projects": []})", false, std::nullopt, false},
        {R"({"projects": [], "meta": null})", false, std::nullopt, false},
        {R"({"projects": [], "meta": {}})", true, std::nullopt, false},
        {with_metamodel("null"), true, std::nullopt, false},
        {with_metamodel(std::string("\"") + kKerml + "\""), true, kKerml, false},
        {with_metamodel(std::string("\"") + kSysml + "/\""), true, std::string(kSysml) + "/", true},
        {with_metamodel("\"https://www.omg.org/spec/SysML/20240201\""), true, "https://www.omg.org/spec/SysML/20240201",
         true},
        {with_metamodel("\"HTTPS://www.omg.org/spec/SysML/20250201\""), true, "HTTPS://www.omg.org/spec/SysML/20250201",
         true},
    };
    for (const auto& c : cases) {
        FileTree tree;
        const auto read = read_text(tree, c.json);
        ASSERT_TRUE(read.result) << c.json << ": " << read.result.error().message();
        const auto& meta = read.result->info.meta;
        EXPECT_EQ(meta.has_value(), c.has_meta) << c.json;
        const auto metamodel =
            meta && meta->metamodel ? std::optional<std::string>(meta->metamodel->as_str()) : std::nullopt;
        EXPECT_EQ(metamodel, c.metamodel) << c.json;
        // `*c.metamodel` is evaluated only for cases that warn, and each of those has a metamodel
        // set.
        const std::vector<std::string> expected_warnings =
            c.warns ? std::vector<std::string>{"workspace uses an unknown metamodel `" + *c.metamodel + "`"}
                    : std::vector<std::string>{};
        EXPECT_EQ(read.warnings, expected_warnings) << c.json;
    }
}

TEST(WorkspaceFile, InvalidIrisFailValidation) {
    FileTree tree;
    // `SysML` has no scheme, so it is not an IRI. The unknown-metamodel warning is logged even
    // though validation then fails, so one bad value yields both a warning and an error.
    const auto metamodel = read_text(tree, with_metamodel("\"SysML\""));
    ASSERT_FALSE(metamodel.result);
    EXPECT_EQ(metamodel.warnings, std::vector<std::string>{"workspace uses an unknown metamodel `SysML`"});
    const WorkspaceFileError& error = metamodel.result.error();
    EXPECT_EQ(error.kind(), WorkspaceFileError::Kind::Validation);
    EXPECT_TRUE(error.message().starts_with("invalid workspace configuration in `" + metamodel.file +
                                            "`: failed to parse `SysML` as IRI: "))
        << error.message();
    EXPECT_EQ(error.source(), nullptr);

    // The first bad identifier ends validation: the metamodel is not looked at.
    const auto identifier = read_text(tree, R"({"projects": [{"path": "a", "iris": ["urn:ok", "no-scheme"]},
        {"path": "b", "iris": ["also bad"]}], "meta": {"metamodel": "bad"}})");
    ASSERT_FALSE(identifier.result);
    // The metamodel `bad` would have logged a warning had it been reached, as `SysML` does above,
    // so an empty list shows that validation stopped earlier.
    EXPECT_TRUE(identifier.warnings.empty());
    // `urn:ok` passes and `no-scheme`, second in the first project, is the one reported; `also
    // bad` in the next project is never reached.
    EXPECT_EQ(identifier.result.error().validation_error()->text(), "no-scheme");
    EXPECT_EQ(identifier.result.error().path(), identifier.file);
}

TEST(WorkspaceFile, UnreadableContentIsADeserializeError) {
    // Positions show where the reader stood when it gave up. A missing field is noticed at the
    // record's closing brace, as column 27 for `iris`, and the wrong-typed `1` at column 24 is
    // reported at 25, the comma after it.
    const std::pair<std::string, std::string> cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"({"projects": []} x)", "trailing characters at line 1 column 18"},
        {R"({})", "missing field `projects` at line 1 column 2"},
        {R"({"projects": [{"path": "a"}]})", "missing field `iris` at line 1 column 27"},
        {R"({"projects": [], "projects": []})", "duplicate field `projects` at line 1 column 28"},
        {R"({"projects": [{"path": 1, "iris": []}]})",
         "invalid type: integer `1`, expected a string at line 1 column 25"},
    };
    for (const auto& [json, reader_message] : cases) {
        FileTree tree;
        const auto read = read_text(tree, json);
        ASSERT_FALSE(read.result) << json;
        const WorkspaceFileError& error = read.result.error();
        // The reader's message is expected twice, because the outer error's text already includes
        // its cause and the chain then prints that cause again. The file appears by bare name
        // here, whereas validation and open errors give the full path.
        EXPECT_EQ(platform::format_error_chain(error),
                  "failed to deserialize `.workspace.json`: workspace deserialization error: failed to deserialize "
                  "`.workspace.json`: " +
                      reader_message +
                      "  caused by: workspace deserialization error: failed to deserialize `.workspace.json`: " +
                      reader_message + "\n")
            << json;
    }
}

TEST(WorkspaceFile, AMissingFileIsAnOpenError) {
    // The directory exists but nothing is written to it, so the open itself fails. Only the start
    // of the message is compared, leaving the text after the system error free.
    FileTree tree;
    const auto workspace = read_workspace_file(tree.root());
    ASSERT_FALSE(workspace);
    EXPECT_EQ(workspace.error().kind(), WorkspaceFileError::Kind::Io);
    EXPECT_TRUE(workspace.error().message().starts_with("failed to open file\n  `" + tree.path(".workspace.json") +
                                                        "`:\n  No such file or directory (os error 2)"))
        << workspace.error().message();
}

} // namespace
} // namespace bundra::config
