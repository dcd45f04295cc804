/*
 * Decodes JSON into structs and variants through tables of fields, and pins both the results and
 * the exact error text. A Record lists the fields of a struct and reads an object or an array into
 * it; decode runs such a reader over text or a stream and reports faults with line and column.
 * Untagged variants try their forms in order, and the same inputs are read from memory and in
 * small chunks to show that both ways agree. Columns count from one, and which byte an error
 * points at depends on how far the reader had gone.
 */
#include "chunked_source.hpp"
#include "platform/json/json_record.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::json {
namespace {

// Shaped like the project information: required, optional and defaulted fields.
struct Info {
    std::string name;
    // Holds nullopt both when the member is missing from an object and when it is null.
    std::optional<std::string> publisher;
    std::string version;
    // Stays empty when the member is missing, but null is refused because the field is defaulted,
    // not optional.
    std::vector<std::string> maintainer;
    std::optional<std::string> website;
    std::vector<std::string> topic;
};

// The order of the entries is part of the format: the array form fills the fields by position, and
// when several required fields are missing the first one listed is named. The record name appears
// only in error text.
const Record<Info> kInfo("InterchangeProjectInfoG", {
                                                        required("name", &Info::name),
                                                        optional("publisher", &Info::publisher),
                                                        required("version", &Info::version),
                                                        defaulted("maintainer", &Info::maintainer),
                                                        optional("website", &Info::website),
                                                        defaulted("topic", &Info::topic),
                                                    });

Result<Info> decode_info(std::string_view text) {
    return decode(text, [](Decoder& d) { return kInfo.decode(d); });
}

TEST(JsonRecord, ReadsObjectAndArrayForms) {
    // Keys match by exact case, so "Name" is an unknown member and is skipped. The repeated
    // "extra" is no duplicate fault, since that check covers the listed fields alone.
    auto object = decode_info(R"({"Name": "skipped", "name": "lib", "publisher": null, "extra": [{"deep": [1]}],
                                  "extra": 2, "version": "1.0", "maintainer": ["a", "b"]})");
    ASSERT_TRUE(object) << object.error().message();
    EXPECT_EQ(object->name, "lib");
    EXPECT_EQ(object->publisher, std::nullopt);
    EXPECT_EQ(object->version, "1.0");
    EXPECT_EQ(object->maintainer, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(object->topic.empty());

    // Five elements suffice for six fields because the last one, topic, is defaulted and may be
    // left off the end.
    auto array = decode_info(R"(["lib", "acme", "2.0", [], "https://x"])");
    ASSERT_TRUE(array) << array.error().message();
    EXPECT_EQ(array->publisher, "acme");
    EXPECT_EQ(array->website, "https://x");
}

TEST(JsonRecord, ErrorsNameTheFaultAndWhereTheReaderStood) {
    struct Case {
        std::string input;
        std::string message;
    };
    // A string is reported at its closing quote, but a number inside an object one byte later: in
    // {"version": 1} the digit is column 13 and the error says 14. A duplicate is found at the
    // colon after the second key, column 19, before its value is read. In the array form an absent
    // defaulted field is filled in but an absent optional one is not: ["n", null, "1"] passes over
    // maintainer at index 3 and stops at website, which gives "invalid length 4".
    const std::vector<Case> cases = {
        {"{}", "missing field `name` at line 1 column 2"},
        {R"({"Name":"a","version":"1"})", "missing field `name` at line 1 column 26"},
        {R"({"name":"a"})", "missing field `version` at line 1 column 12"},
        {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 19"},
        {R"({"version": 1})", "invalid type: integer `1`, expected a string at line 1 column 14"},
        {R"({"maintainer": "x"})", "invalid type: string \"x\", expected a sequence at line 1 column 18"},
        {R"({"maintainer": null})", "invalid type: null, expected a sequence at line 1 column 19"},
        {R"({"maintainer": [true]})", "invalid type: boolean `true`, expected a string at line 1 column 20"},
        {R"({"publisher": {}})", "invalid type: map, expected a string at line 1 column 15"},
        {"5", "invalid type: integer `5`, expected struct InterchangeProjectInfoG at line 1 column 1"},
        {"\"x\"", "invalid type: string \"x\", expected struct InterchangeProjectInfoG at line 1 column 3"},
        {"-1.5", "invalid type: floating point `-1.5`, expected struct InterchangeProjectInfoG at line 1 column 4"},
        {"null", "invalid type: null, expected struct InterchangeProjectInfoG at line 1 column 4"},
        {"[]", "invalid length 0, expected struct InterchangeProjectInfoG with 6 elements at line 1 column 2"},
        {R"(["n", null, "1"])",
         "invalid length 4, expected struct InterchangeProjectInfoG with 6 elements at line 1 column 16"},
        {R"(["n",null,"1",[],null,[],1])", "trailing characters at line 1 column 26"},
        {R"({"name":"a","version":"1"} x)", "trailing characters at line 1 column 28"},
    };
    for (const auto& [input, message] : cases) {
        auto decoded = decode_info(input);
        ASSERT_FALSE(decoded) << input;
        EXPECT_EQ(decoded.error().message(), message) << input;
    }
}

TEST(JsonRecord, UnknownKeysCanBeKept) {
    struct Blob {
        std::uint32_t version = 0;
        // Receives the members that match no listed field, once keep_unknown has been pointed at
        // it.
        Object extra;
    };
    Record<Blob> blob("CredentialBlob", {required("version", &Blob::version)});
    // Keeping unknown members ties the record to the object form, since array elements have no
    // keys to keep them under. That is why "[2]" is refused below although its one element would
    // fit version.
    blob.keep_unknown(&Blob::extra);
    auto decoded = decode(R"({"z": 1, "version": 2, "a": [true], "z": 3})", [&](Decoder& d) { return blob.decode(d); });
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(decoded->version, 2u);
    // Three unknown members leave two entries: the second "z" overwrites the value of the first, 1
    // becoming 3, but keeps its place at the front.
    ASSERT_EQ(decoded->extra.size(), 2u);
    EXPECT_EQ(decoded->extra.begin()->first, "z");
    EXPECT_EQ(*decoded->extra.find("z"), Value(3));
    EXPECT_FALSE(decode("[2]", [&](Decoder& d) { return blob.decode(d); }));
}

TEST(JsonRecord, NumbersAreCheckedAgainstTheirType) {
    struct Case {
        std::string input;
        std::string message;
    };
    // "Invalid value" means an integer outside the range, "invalid type" something that is not an
    // integer. 18446744073709551616 is one above the u64 maximum, so it is already read as a
    // floating point number and falls in the second group, as does 1e3 despite its whole value.
    const std::vector<Case> cases = {
        {"-1", "invalid value: integer `-1`, expected u64 at line 1 column 2"},
        {"1e3", "invalid type: floating point `1000.0`, expected u64 at line 1 column 3"},
        {"18446744073709551616",
         "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 20"},
        {"\"1\"", "invalid type: string \"1\", expected u64 at line 1 column 3"},
    };
    for (const auto& [input, message] : cases) {
        auto decoded = decode(input, &Decode<std::uint64_t>::decode);
        ASSERT_FALSE(decoded) << input;
        EXPECT_EQ(decoded.error().message(), message) << input;
    }
    // The comparison holds only if decoding succeeded, so no separate check for an error is
    // needed.
    EXPECT_EQ(decode("18446744073709551615", &Decode<std::uint64_t>::decode), UINT64_MAX);
    EXPECT_EQ(decode("-9223372036854775808", &Decode<std::int64_t>::decode), INT64_MIN);
    // 9223372036854775808 is one above the i64 maximum but still fits u64, so it remains an
    // integer and is refused for its value rather than its type.
    EXPECT_EQ(decode("9223372036854775808", &Decode<std::int64_t>::decode).error().message(),
              "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19");
    EXPECT_EQ(decode("4294967296", &Decode<std::uint32_t>::decode).error().message(),
              "invalid value: integer `4294967296`, expected u32 at line 1 column 10");
}

// Shaped like a usage: a known form first, then any object kept whole.
struct Resource {
    std::string resource;
    std::optional<std::string> constraint;
};
using Usage = std::variant<Resource, Object>;

// Unknown members are dropped here, not kept, so an object with a valid resource and an extra
// "dir" still counts as a Resource and loses "dir".
const Record<Resource> kResource("Resource", {required("resource", &Resource::resource),
                                              optional("versionConstraint", &Resource::constraint)});

// The order of the forms matters: the second accepts any well-formed object, so putting it first
// would leave Resource unreachable. Each form returns its own error, which is given up when a
// later form accepts; if none does, the caller sees one message naming the enum.
Result<Usage> decode_usage(Decoder& d) {
    return decode_untagged<Usage>(d, "InterchangeProjectUsageG",
                                  {[](Decoder& v) -> Result<Usage> {
                                       auto resource = kResource.decode(v);
                                       if (!resource) return std::unexpected(resource.error());
                                       return *resource;
                                   },
                                   [](Decoder& v) -> Result<Usage> {
                                       auto object = decode_map<Value>(v, &Decode<Value>::decode);
                                       if (!object) return std::unexpected(object.error());
                                       return *object;
                                   }});
}

Result<std::vector<Usage>> decode_usages(std::string_view text) {
    return decode(text, [](Decoder& d) { return decode_list<Usage>(d, decode_usage); });
}

TEST(JsonUntagged, FirstAcceptingFormWins) {
    auto usages = decode_usages(R"([{"resource": "urn:a", "versionConstraint": null, "dir": "x"},
                                    {"resource": 5},
                                    {"resource": "urn:b", "resource": "urn:c"},
                                    {"zeta": 1, "alpha": {"nested": [1, 2]}}])");
    // The second element falls back to Object because 5 is not a string, and the third because a
    // repeated "resource" is a duplicate fault for the record. Neither fault surfaces, since the
    // map form accepts both.
    ASSERT_TRUE(usages) << usages.error().message();
    ASSERT_EQ(usages->size(), 4u);
    const auto& first = std::get<Resource>((*usages)[0]);
    EXPECT_EQ(first.resource, "urn:a");
    EXPECT_EQ(first.constraint, std::nullopt);
    EXPECT_EQ(*std::get<Object>((*usages)[1]).find("resource"), Value(5));
    const auto& repeated = std::get<Object>((*usages)[2]);
    // The map form tolerates the repeated key and keeps the last value, so one entry with "urn:c"
    // remains.
    EXPECT_EQ(repeated.size(), 1u);
    EXPECT_EQ(*repeated.find("resource"), Value("urn:c"));
    EXPECT_EQ(std::get<Object>((*usages)[3]).begin()->first, "zeta");
}

TEST(JsonUntagged, NoMatchingFormIsReportedAtTheEnclosingValue) {
    // The column lies past the refused element, where the list had read on to: the closing bracket
    // at 3 here, and in the next input the brace at 12 that follows null and its comma.
    EXPECT_EQ(decode_usages("[5]").error().message(),
              "data did not match any variant of untagged enum InterchangeProjectUsageG at line 1 column 3");
    EXPECT_EQ(decode_usages("[{}, null, {}]").error().message(),
              "data did not match any variant of untagged enum InterchangeProjectUsageG at line 1 column 12");
    // Broken syntax is not a mismatch of forms, so it is reported as itself, at the brace in
    // column 9 where a value should start.
    EXPECT_EQ(decode_usages("[{\"a\": [}]").error().message(), "expected value at line 1 column 9");
    // Chunks of three bytes split both the key and the value, so a form can be retried only if the
    // bytes already taken from the stream were kept.
    testing::ChunkedSource source("[{\"resource\": \"urn:long-enough-to-cross-chunks\"}]", 3);
    auto streamed = decode(source, [](Decoder& d) { return decode_list<Usage>(d, decode_usage); });
    ASSERT_TRUE(streamed) << streamed.error().message();
    EXPECT_EQ(std::get<Resource>(streamed->front()).resource, "urn:long-enough-to-cross-chunks");
}

// What one decode of a usage list came to, comparable across the two ways of reading it.
std::string outcome(const Result<std::vector<Usage>>& usages) {
    // The prefix keeps a failure from being mistaken for a list of usages, so one string
    // comparison covers both outcomes.
    if (!usages) return "error: " + usages.error().message();
    std::string shown;
    for (const auto& usage : *usages) {
        // Usage has just these two alternatives, so what is not a Resource can be taken as an
        // Object without a further check.
        if (const auto* resource = std::get_if<Resource>(&usage))
            shown += "resource " + resource->resource + " " + resource->constraint.value_or("-") + "; ";
        else
            shown += "object of " + std::to_string(std::get<Object>(usage).size()) + "; ";
    }
    return shown;
}

// Text in memory is read in place, a form that refuses it undone; a stream is copied out and read
// again. Both must come to the same forms and the same errors at the same places, whichever form
// refuses first and whatever fault follows.
TEST(JsonUntagged, InPlaceAndCopiedReadsAgree) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Several rows put a fault after the point where the first form gives up. In [{"resource": 5,
    // "a": [}] the record refuses at 5, yet the syntax error at column 24 must still be found.
    // Rows with a line break show that undoing a form restores the line count as well. In the last
    // row the list itself is one level, so the limit is hit at the 128th bracket.
    const std::vector<Case> cases = {
        {R"([{"resource": "urn:a", "versionConstraint": "^1"}, {"dir": "x"}])",
         "resource urn:a ^1; object of 1; "},
        {"[{\"resource\": \"urn:a\",\n \"resource\": 5}, {\"resource\": \"urn:b\"}]",
         "object of 1; resource urn:b -; "},
        {"[{\"resource\": 5, \"a\": [}]", "error: expected value at line 1 column 24"},
        {"[{\"resource\": \"urn:a\",\n \"b\": {\"c\": tru}}]", "error: expected ident at line 2 column 16"},
        {"[{\"resource\": \"urn:a\"}, 7, {}]",
         "error: data did not match any variant of untagged enum InterchangeProjectUsageG at line 1 column 28"},
        {"[\"x\"]",
         "error: data did not match any variant of untagged enum InterchangeProjectUsageG at line 1 column 5"},
        {"[{\"resource\": \"urn:a\"} {}]", "error: expected `,` or `]` at line 1 column 24"},
        {"[" + std::string(200, '[') + std::string(200, ']') + "]", "error: recursion limit exceeded at line 1 column 128"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(outcome(decode_usages(input)), expected) << input;
        // A new source is needed for each row because a ChunkedSource only moves forward.
        testing::ChunkedSource streamed(input, 4);
        EXPECT_EQ(outcome(decode(streamed, [](Decoder& d) { return decode_list<Usage>(d, decode_usage); })),
                  expected)
            << input;
    }
}

TEST(JsonWord, ReadsUnitEnumerations) {
    // Being static lets the nested lambdas use the array without capturing it.
    static constexpr std::array<std::string_view, 3> kStatus = {"available", "yanked", "removed"};
    auto status = [](std::string_view text) { return decode(text, [](Decoder& d) { return d.word(kStatus); }); };
    // The result is an index into kStatus, so reordering the words changes what callers receive. A
    // word may also come as the only key of an object whose value is null, as in the next check.
    EXPECT_EQ(status("\"yanked\""), 1u);
    EXPECT_EQ(status("{\"removed\": null}"), 2u);
    EXPECT_EQ(status("\"Yanked\"").error().message(),
              "unknown variant `Yanked`, expected one of `available`, `yanked`, `removed` at line 1 column 8");
    EXPECT_EQ(status("3").error().message(), "expected value at line 1 column 1");
}

TEST(JsonRecord, DecodesAValueHeldInMemoryWithoutPositions) {
    Object object;
    object.insert_or_assign("name", "lib");
    auto decoded = decode_value(Value(object), [](Decoder& d) { return kInfo.decode(d); });
    ASSERT_FALSE(decoded);
    // No text was read, so the message has no "at line" suffix. The missing publisher goes
    // unmentioned because it is optional.
    EXPECT_EQ(decoded.error().message(), "missing field `version`");
}

} // namespace
} // namespace platform::json
