/*
 * Decodes project information from JSON and writes it back, fixing the refusal messages, the
 * leniency of the reader and the exact output text. The reader takes an object or an array in
 * field order, and passes over unknown members. The writer leaves out unset fields and empty
 * lists, so input that spells them out is shortened on the way back.
 */
#include "core/model/json_text.hpp"
#include "core/model/project_info_json.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

// If decoding succeeds by mistake, the failure is recorded and an empty string is returned, so the
// table goes on to its next case.
std::string info_decode_error(std::string_view text) {
    auto decoded = decode_project_info(text);
    EXPECT_FALSE(decoded.has_value()) << text;
    return decoded ? std::string() : decoded.error().message();
}

TEST(ProjectInfoJson, RefusalsCarryTheReaderMessageAndPosition) {
    // Columns count from 1, so `{"name":"a"}` fails at 12, its closing brace. In the array form
    // the reported length is the index of the missing field: five elements give `invalid length
    // 6`, because the maintainer list at index 5 may default but the website at index 6 may not.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"null", "invalid type: null, expected struct InterchangeProjectInfoG at line 1 column 4"},
        {R"({"Name":"a","version":"1"})", "missing field `name` at line 1 column 26"},
        {"{}", "missing field `name` at line 1 column 2"},
        {R"({"name":"a"})", "missing field `version` at line 1 column 12"},
        {R"({"name":"a","version":"1","version":"1"})", "duplicate field `version` at line 1 column 36"},
        {R"({"name":"a","version":1})", "invalid type: integer `1`, expected a string at line 1 column 24"},
        {R"({"name":"a","version":"1","maintainer":"x"})",
         "invalid type: string \"x\", expected a sequence at line 1 column 42"},
        {R"({"name":"a","version":"1","maintainer":null})",
         "invalid type: null, expected a sequence at line 1 column 43"},
        {R"({"name":"a","version":"1","topic":[1]})",
         "invalid type: integer `1`, expected a string at line 1 column 37"},
        {"[]", "invalid length 0, expected struct InterchangeProjectInfoG with 9 elements at line 1 column 2"},
        {R"(["a",null,null,"1"])",
         "invalid length 4, expected struct InterchangeProjectInfoG with 9 elements at line 1 column 19"},
        {R"(["a",null,null,"1",null])",
         "invalid length 6, expected struct InterchangeProjectInfoG with 9 elements at line 1 column 24"},
        {R"(["a",null,null,"1",null,[],null,[],[],1])", "trailing characters at line 1 column 39"},
        {R"({"name":"a","version":"1"} x)", "trailing characters at line 1 column 28"},
        {R"({"name":"a","version":"1","usage":["x"]})",
         "data did not match any variant of untagged enum InterchangeProjectUsageG at line 1 column 39"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(info_decode_error(text), message) << text;
}

TEST(ProjectInfoJson, NestingBeyondTheLimitIsRefused) {
    // The enclosing object counts as a level: with 127 arrays the depth is 128 and is refused,
    // with 126 it is 127 and passes. The limit holds although `x` is an unknown member whose value
    // is dropped.
    const std::string deep = R"({"name":"a","version":"1","x":)" + std::string(127, '[') + std::string(127, ']') + "}";
    EXPECT_NE(info_decode_error(deep).find("recursion limit exceeded"), std::string::npos);
    const std::string allowed =
        R"({"name":"a","version":"1","x":)" + std::string(126, '[') + std::string(126, ']') + "}";
    EXPECT_TRUE(decode_project_info(allowed).has_value());
}

TEST(ProjectInfoJson, LenientReadingKeepsOnlyKnownFields) {
    // The repeated `x` is no error, since duplicates are refused only for known fields. A null
    // publisher reads as unset, though null for a list is refused.
    auto info =
        decode_project_info(R"({"name":"a","publisher":null,"maintainer":[],"x":1,"x":{"y":[true]},"version":"1.0"})");
    ASSERT_TRUE(info.has_value()) << info.error().message();
    EXPECT_EQ(*info, (InterchangeProjectInfoRaw{.name = "a", .version = "1.0"}));
    EXPECT_EQ(to_pretty_json_string(*info), "{\n  \"name\": \"a\",\n  \"version\": \"1.0\"\n}\n");
}

TEST(ProjectInfoJson, ArrayFormOfSevenElementsDefaultsTheLists) {
    // Seven elements are the shortest array accepted: they reach the website, and the two lists
    // after it default to empty.
    auto info = decode_project_info(R"(["a","p",null,"1.0.0",null,["m"],"https://x.org"])");
    ASSERT_TRUE(info.has_value()) << info.error().message();
    EXPECT_EQ(info->publisher, "p");
    EXPECT_EQ(info->maintainer, std::vector<std::string>{"m"});
    EXPECT_EQ(info->website, "https://x.org");
    EXPECT_TRUE(info->topic.empty());
    EXPECT_TRUE(info->usage.empty());
}

TEST(ProjectInfoJson, CanonicalTextRoundTrips) {
    // Holds what a careless writer would alter: a repeated maintainer, an empty version
    // constraint, a control character that needs an escape and an accented letter that must not
    // get one. The two usage entries have different members and must keep their own forms.
    const std::string canonical = R"({
  "name": "n \"q\" \\ \t \u0001 é",
  "publisher": "p",
  "description": "d",
  "version": "1.0.0",
  "license": "MIT",
  "maintainer": [
    "m1",
    "m1"
  ],
  "website": "https://example.org/",
  "topic": [
    "t"
  ],
  "usage": [
    {
      "resource": "urn:x",
      "versionConstraint": ""
    },
    {
      "dir": "../lib/",
      "publisher": "P",
      "name": "N"
    }
  ]
}
)";
    auto info = decode_project_info(canonical);
    ASSERT_TRUE(info.has_value()) << info.error().message();
    EXPECT_EQ(info->name, "n \"q\" \\ \t \x01 \xC3\xA9");
    // Comparing text catches a change in order, indentation or escapes; the next line compares
    // records, which catches lost data.
    EXPECT_EQ(to_pretty_json_string(*info), canonical);
    EXPECT_EQ(decode_project_info(to_pretty_json_string(*info)).value(), *info);
}

TEST(ProjectInfoJson, CompactTextHasTheSameMembersWithoutWhitespace) {
    const InterchangeProjectInfoRaw info{.name = "a", .version = "1.0.0"};
    // Unset fields are left out here too, and there is no final newline, unlike in the pretty
    // form.
    EXPECT_EQ(to_compact_json_string(info), R"({"name":"a","version":"1.0.0"})");
}

} // namespace
} // namespace bundra::model
