/*
 * Checks how parsed TOML is decoded into C++ structs and how faults are described and located. The
 * local readers show the intended pattern: read_record takes a table of field names, presence
 * rules and targets, read_list applies a reader to each element, and read_untagged tries several
 * readers in turn. read_index and read_indexes serve most tests, while read_source covers
 * variants. Tests compare either the short description or the whole message with its source
 * excerpt.
 */
#include "platform/toml/document.hpp"
#include "platform/toml/toml_decode.hpp"
#include "platform/toml/toml_record.hpp"
#include "tests/unit/platform_toml/toml_test_helpers.hpp"

#include <gtest/gtest.h>

namespace platform::toml {
namespace {

// A record shaped like a configured index: name (optional), url (required), default (defaulted).
struct Index {
    // Stays empty when the key is absent, so a missing name differs from an empty one.
    std::optional<std::string> name;
    std::string url;
    // This initial value is the default that remains when the key is absent.
    bool is_default = false;
};

// Fills a local record in place through the targets given to into. The order of the field table
// matters beyond tables: when the value is an array, its elements are matched to the fields in
// this order.
Decoded<Index> read_index(Item value) {
    Index index;
    auto read = read_record(value, "struct Index",
                            {{"name", Presence::Optional, into(index.name, read_string)},
                             {"url", Presence::Required, into(index.url, read_string)},
                             {"default", Presence::Defaulted, into(index.is_default, read_bool)}});
    // The error is passed on unchanged, so its position and key path still refer to the innermost
    // fault.
    if (!read) return std::unexpected(std::move(read.error()));
    return index;
}

// Reads the document root as a record with one field, passing read_index to read_list for the
// elements. The field is defaulted, so a document without it gives an empty list.
Decoded<std::vector<Index>> read_indexes(const Document& document) {
    std::vector<Index> indexes;
    auto read =
        read_record(document.root(), "struct Config",
                    {{"index", Presence::Defaulted, into(indexes, [](Item v) { return read_list(v, read_index); })}});
    if (!read) return std::unexpected(std::move(read.error()));
    return indexes;
}

// Returns the full message, with line, column and excerpt, which the tests of fault positions
// need. The document stays in a local variable while its items are being read.
std::string fault_of(const std::string& text) {
    const Document document = parsed(text);
    const auto result = read_indexes(document);
    return result ? "no fault" : result.error().message();
}

TEST(TomlDecode, ReadsRecordsFromTablesAndArrays) {
    // The key "extra" and the sub-table "unknown" match no field and must be ignored, not refused.
    const Document document = parsed("[[index]]\nurl = \"https://a.example/\"\nextra = 1\n\n"
                                     "[[index]]\nname = \"b\"\nurl = \"https://b.example/\"\ndefault = true\n"
                                     "[index.unknown]\n");
    const auto indexes = read_indexes(document);
    ASSERT_TRUE(indexes) << indexes.error().message();
    ASSERT_EQ(indexes->size(), 2u);
    EXPECT_EQ((*indexes)[0].name, std::nullopt);
    EXPECT_EQ((*indexes)[0].url, "https://a.example/");
    EXPECT_FALSE((*indexes)[0].is_default);
    EXPECT_EQ((*indexes)[1].name, "b");
    EXPECT_TRUE((*indexes)[1].is_default);

    // Elements are assigned by position. The first entry has two, so the default flag keeps its
    // initial value; the second has four, and the last one is ignored.
    const Document by_position =
        parsed("index = [[\"n\", \"https://c.example/\"], [\"m\", \"u\", true, \"ignored\"]]\n");
    const auto positional = read_indexes(by_position);
    ASSERT_TRUE(positional) << positional.error().message();
    EXPECT_EQ((*positional)[0].name, "n");
    EXPECT_EQ((*positional)[0].url, "https://c.example/");
    EXPECT_TRUE((*positional)[1].is_default);
}

TEST(TomlDecode, MissingFieldPointsAtTheTable) {
    // A table from a [[index]] section is located by its header line, because the missing key has
    // no position of its own. An inline table is underlined from brace to brace, here from column
    // 10.
    EXPECT_EQ(fault_of("[[index]]\nname = \"x\"\ndefault = true\n"), "TOML parse error at line 1, column 1\n"
                                                                     "  |\n"
                                                                     "1 | [[index]]\n"
                                                                     "  | ^^^^^^^^^\n"
                                                                     "missing field `url`\n");
    EXPECT_EQ(fault_of("index = [{ name = \"x\" }]"), "TOML parse error at line 1, column 10\n"
                                                      "  |\n"
                                                      "1 | index = [{ name = \"x\" }]\n"
                                                      "  |          ^^^^^^^^^^^^^^\n"
                                                      "missing field `url`\n");
}

TEST(TomlDecode, TypeFaultsNameWhatWasFoundAndWhatWasExpected) {
    // A short array is reported by its length, and the expected count includes optional and
    // defaulted fields, hence 3. A date is described as a map. Quotes inside a string are escaped
    // in the message.
    const std::pair<std::string, std::string> cases[] = {
        {"[[index]]\nurl = \"u\"\ndefault = 1\n", "invalid type: integer `1`, expected a boolean"},
        {"[index]\nurl = \"u\"\n", "invalid type: map, expected a sequence"},
        {"index = \"u\"", "invalid type: string \"u\", expected a sequence"},
        {"index = [5]", "invalid type: integer `5`, expected struct Index"},
        {"index = [[\"n\"]]", "invalid length 1, expected struct Index with 3 elements"},
        {"index = [[]]", "invalid length 0, expected struct Index with 3 elements"},
        {"[[index]]\nurl = 1.5\n", "invalid type: floating point `1.5`, expected a string"},
        {"[[index]]\nurl = [\"a\"]\n", "invalid type: sequence, expected a string"},
        {"[[index]]\nurl = 1979-05-27\n", "invalid type: map, expected a string"},
        {"[[index]]\nurl = \"u\"\ndefault = 'say \"hi\"'\n",
         "invalid type: string \"say \\\"hi\\\"\", expected a boolean"},
    };
    for (const auto& [text, fault] : cases) {
        const Document document = parsed(text);
        const auto result = read_indexes(document);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().description(), fault) << text;
        // Every type fault must also carry a position, or the full message could not point at the
        // source.
        EXPECT_TRUE(result.error().span()) << text;
    }
}

TEST(TomlDecode, ReportsTheFirstFaultInDocumentOrder) {
    // Both values have the wrong type. The name field comes first in read_index, but "default"
    // comes first in the text, and the text decides.
    const Document document = parsed("[[index]]\ndefault = \"yes\"\nname = 1\n");
    const auto result = read_indexes(document);
    EXPECT_EQ(result.error().description(), "invalid type: string \"yes\", expected a boolean");
    // The key path names the keys leading to the fault and leaves out the position within the
    // array.
    EXPECT_EQ(result.error().keys(), (std::vector<std::string>{"index", "default"}));
}

TEST(TomlDecode, DescribesEveryKindOfValue) {
    // Floats are written with a decimal point and no exponent, so 1e20 appears in full and cannot
    // be mistaken for an integer. Arrays and tables are named without their contents.
    const Document document = parsed("s = \"tab\\t\"\ni = -3\nf = 2.0\ng = 1e20\nb = false\na = []\nt = {}\n");
    const std::pair<std::string, std::string> cases[] = {
        {"s", "string \"tab\\t\""},
        {"i", "integer `-3`"},
        {"f", "floating point `2.0`"},
        {"g", "floating point `100000000000000000000.0`"},
        {"b", "boolean `false`"},
        {"a", "sequence"},
        {"t", "map"},
    };
    for (const auto& [key, described] : cases)
        EXPECT_EQ(describe_unexpected(*document.root().get(key)), described);
}

TEST(TomlDecode, ReadsUnsignedIntegersAndStringLists) {
    const Document document = parsed("size = 42\nnegative = -1\nlist = [\"a\", \"b\"]\nmixed = [\"a\", 1]\n");
    EXPECT_EQ(read_u64(*document.root().get("size")), 42u);
    // -1 is a proper TOML integer that does not fit the unsigned target, so this is an invalid
    // value and not an invalid type.
    EXPECT_EQ(read_u64(*document.root().get("negative")).error().description(),
              "invalid value: integer `-1`, expected u64");
    EXPECT_EQ(read_string_list(*document.root().get("list")), (std::vector<std::string>{"a", "b"}));
    // One bad element refuses the whole list, and the fault describes that element.
    EXPECT_EQ(read_string_list(*document.root().get("mixed")).error().description(),
              "invalid type: integer `1`, expected a string");
}

// Shaped like a lockfile source: the first variant whose keys are all present with their types wins.
struct Source {
    // Records which variant matched, so the tests can tell the readers apart.
    std::string kind;
    std::string text;
    std::uint64_t size = 0;
};

// Each variant is a reader of its own that returns the common Source type. A reader that fails
// simply leaves the choice to the next one.
Decoded<Source> read_source(Item value) {
    const auto editable = [](Item v) -> Decoded<Source> {
        Source source{"editable", "", 0};
        auto read = read_record(v, "struct variant Source::Editable",
                                {{"editable", Presence::Required, into(source.text, read_string)}});
        if (!read) return std::unexpected(read.error());
        return source;
    };
    const auto archive = [](Item v) -> Decoded<Source> {
        Source source{"archive", "", 0};
        auto read = read_record(v, "struct variant Source::LocalKpar",
                                {{"kpar_path", Presence::Required, into(source.text, read_string)},
                                 {"kpar_size", Presence::Required, into(source.size, read_u64)}});
        if (!read) return std::unexpected(read.error());
        return source;
    };
    // The order of this list decides when a value fits more than one variant, so swapping the two
    // would change the result for "both".
    return read_untagged<Source>(value, "Source", {editable, archive});
}

TEST(TomlDecode, UntaggedEnumsTakeTheFirstMatchingVariant) {
    // "both" satisfies each variant, so the first wins. In "bad_editable" the key is present but
    // holds a boolean, so that variant fails and the archive is taken. A one-element array fills
    // the single field of the editable variant by position.
    const Document document = parsed("both = { kpar_path = \"k\", kpar_size = 3, editable = \"e\" }\n"
                                     "bad_editable = { editable = true, kpar_path = \"k\", kpar_size = 3 }\n"
                                     "positional = [\"p\"]\n");
    const std::pair<std::string, std::string> matches[] = {
        {"both", "editable"}, {"bad_editable", "archive"}, {"positional", "editable"}};
    for (const auto& [key, kind] : matches) {
        const auto source = read_source(*document.root().get(key));
        ASSERT_TRUE(source) << key;
        EXPECT_EQ(source->kind, kind) << key;
    }
}

TEST(TomlDecode, UntaggedMismatchPointsAtTheValue) {
    // These fail both variants in different ways: missing keys, a plain string, a negative size, a
    // size given as text, and an array element of the wrong type. The message is the same for all
    // of them, as the faults of the single variants are not reported.
    const std::string mismatches[] = {"{}", "\"plain\"", "{ kpar_path = \"k\", kpar_size = -1 }",
                                      "{ kpar_path = \"k\", kpar_size = \"3\" }", "[1]"};
    for (const std::string& value : mismatches) {
        const Document document = parsed("s = " + value);
        const auto source = read_source(*document.root().get("s"));
        ASSERT_FALSE(source) << value;
        EXPECT_EQ(source.error().description(), "data did not match any variant of untagged enum Source");
        // "s = " takes four bytes, so the value starts at offset 4, and the end of the span lies
        // just past its last byte.
        EXPECT_EQ(source.error().span(), (Span{4, 4 + value.size()}));
    }
}

} // namespace
} // namespace platform::toml
