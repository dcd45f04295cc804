/*
 * Pins down how project metadata JSON is decoded and written back. Refused texts go through a
 * helper that hands back only the error message, so wording and column are both compared exactly.
 * Accepted texts are decoded and then printed again, which shows in one comparison what was kept,
 * dropped or reordered.
 */
#include "core/model/json_text.hpp"
#include "core/model/project_metadata_json.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

// Returns an empty string when the text decodes after all, so the caller's message comparison
// fails as well as the expectation here.
std::string metadata_decode_error(std::string_view text) {
    auto decoded = decode_project_metadata(text);
    EXPECT_FALSE(decoded.has_value()) << text;
    return decoded ? std::string() : decoded.error().message();
}

// A missing field is reported at the closing bracket: `{"created":"x"}` is 15 characters long,
// hence column 15. A wrongly typed value is reported at its last character, so the `null` in
// columns 10 to 13 gives column 13. The array form needs six elements: five fail at the closing
// bracket, and a seventh counts as trailing characters where it starts.
TEST(ProjectMetadataJson, Refusals) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"{}", "missing field `index` at line 1 column 2"},
        {R"({"created":"x"})", "missing field `index` at line 1 column 15"},
        {R"({"index":{}})", "missing field `created` at line 1 column 12"},
        {R"({"index":null,"created":"x"})", "invalid type: null, expected a map at line 1 column 13"},
        {R"({"index":{"A":1},"created":"x"})", "invalid type: integer `1`, expected a string at line 1 column 16"},
        {R"({"index":{},"created":"x","metamodel":null,"metamodel":null})",
         "duplicate field `metamodel` at line 1 column 55"},
        {R"({"index":{},"created":"x","includesDerived":"yes"})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 49"},
        {R"({"index":{},"created":"x","checksum":{"a":{"value":"v"}}})",
         "missing field `algorithm` at line 1 column 55"},
        {R"({"index":{},"created":"x","checksum":{"a":["v"]}})",
         "invalid length 1, expected struct InterchangeProjectChecksumRaw with 2 elements at line 1 column 47"},
        {R"({"index":{},"created":"x","checksum":{"a":"v"}})",
         "invalid type: string \"v\", expected struct InterchangeProjectChecksumRaw at line 1 column 45"},
        {R"([{},"x",null,null,null])",
         "invalid length 5, expected struct InterchangeProjectMetadataG with 6 elements at line 1 column 23"},
        {R"([{},"x",null,null,null,null,null])", "trailing characters at line 1 column 29"},
        {"null", "invalid type: null, expected struct InterchangeProjectMetadataG at line 1 column 4"},
        {R"({"index":{},"created":"x"}])", "trailing characters at line 1 column 27"},
        // Source paths with control characters would forge lines wherever they are listed.
        {R"({"index":{},"created":"x","checksum":{"x.sysml\n/etc/passwd":{"value":"v","algorithm":"NONE"}}})",
         "invalid value: string \"x.sysml\\n/etc/passwd\", expected a path without control characters at line 1 "
         "column 61"},
        {R"({"index":{"A":"a\u001b]0;t\u0007.sysml"},"created":"x"})",
         "invalid value: string \"a\\u{1b}]0;t\\u{7}.sysml\", expected a path without control characters at line "
         "1 column 40"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(metadata_decode_error(text), message) << text;
}

// Unknown keys such as `skip` are ignored, a null flag counts as absent, and whitespace after the
// document is allowed. A checksum may be a two-element array but is written as an object. Unlike a
// repeated field, a repeated map key is accepted: `B` keeps its first position and takes the last
// value, `c.sysml`.
TEST(ProjectMetadataJson, ReadsLenientlyAndKeepsMapOrder) {
    auto metadata = decode_project_metadata(
        R"({"index":{"B":"b.sysml","A":"a.sysml","B":"c.sysml"},"created":"not a date","skip":[{"x":1}],)"
        R"("includesDerived":null,"includesImplied":false,"checksum":{"p":["V","SHA256"]}} )"
        "\n");
    ASSERT_TRUE(metadata.has_value()) << metadata.error().message();
    EXPECT_EQ(to_pretty_json_string(*metadata), R"({
  "index": {
    "B": "c.sysml",
    "A": "a.sysml"
  },
  "created": "not a date",
  "includesImplied": false,
  "checksum": {
    "p": {
      "value": "V",
      "algorithm": "SHA256"
    }
  }
}
)");
}

// A null checksum reads as absent and is left out on writing, while an empty map survives as `{}`.
// The second text uses the array form, where the sixth element is the checksum.
TEST(ProjectMetadataJson, AbsentAndEmptyChecksumsDiffer) {
    auto absent = decode_project_metadata(R"({"index":{},"created":"c","checksum":null})");
    auto empty = decode_project_metadata(R"([{},"c",null,null,null,{}])");
    ASSERT_TRUE(absent && empty);
    EXPECT_FALSE(absent->checksum.has_value());
    EXPECT_EQ(to_pretty_json_string(*absent), "{\n  \"index\": {},\n  \"created\": \"c\"\n}\n");
    EXPECT_EQ(to_pretty_json_string(*empty), "{\n  \"index\": {},\n  \"created\": \"c\",\n  \"checksum\": {}\n}\n");
}

} // namespace
} // namespace bundra::model
