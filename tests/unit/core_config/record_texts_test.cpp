/*
 * Pins the exact wording and position of the errors given when a `.workspace.json` holds a JSON
 * value of the wrong kind. Each case is written to a fresh directory, read through
 * `read_workspace_file`, and reduced to one string for comparison.
 */
#include "core/config/workspace_file.hpp"

#include "tests/unit/core_config/file_tree.hpp"

#include <gtest/gtest.h>

namespace bundra::config {
namespace {

// The JSON reader's message for a `.workspace.json` holding `json`.
std::string workspace_reader_message(const std::string& json) {
    testing::FileTree tree;
    tree.write(".workspace.json", json);
    auto workspace = read_workspace_file(tree.root());
    if (workspace) return "read";
    // Prefers the inner reader error, whose text lacks the file context that the outer message
    // adds; other kinds of error fall back to the full message.
    const auto& deserialization = workspace.error().deserialization_error();
    return deserialization ? deserialization->err().message() : workspace.error().message();
}

TEST(RecordTexts, WorkspaceValuesOfAnotherKindNameTheExpectedRecord) {
    // Records may also be arrays with their fields in order, so `[[], null]` reads as no projects
    // and no metadata. Columns count from 1: in `["p"]` the error sits at 4, the closing quote of
    // the string.
    const std::pair<std::string, std::string> cases[] = {
        {"null", "invalid type: null, expected struct WorkspaceInfoG at line 1 column 4"},
        {R"(["p"])", "invalid type: string \"p\", expected a sequence at line 1 column 4"},
        {"[]", "invalid length 0, expected struct WorkspaceInfoG with 2 elements at line 1 column 2"},
        {R"({"projects": {}})", "invalid type: map, expected a sequence at line 1 column 14"},
        {R"({"projects": ["a"]})",
         "invalid type: string \"a\", expected struct WorkspaceProjectInfoG at line 1 column 17"},
        {R"({"projects": [["a"]]})",
         "invalid length 1, expected struct WorkspaceProjectInfoG with 2 elements at line 1 column 19"},
        {R"({"projects": [{"path": "a", "iris": "urn:x"}]})",
         "invalid type: string \"urn:x\", expected a sequence at line 1 column 43"},
        {R"({"projects": [], "meta": true})",
         "invalid type: boolean `true`, expected struct WorkspaceMetaG at line 1 column 29"},
        {R"({"projects": [], "meta": []})",
         "invalid length 0, expected struct WorkspaceMetaG with 1 element at line 1 column 27"},
        {R"([[], null])", "read"},
    };
    for (const auto& [json, message] : cases)
        EXPECT_EQ(workspace_reader_message(json), message) << json;
}

} // namespace
} // namespace bundra::config
