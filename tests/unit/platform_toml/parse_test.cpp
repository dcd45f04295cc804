/*
 * Parses TOML texts and checks what the document hands back: the bytes it was given, the values
 * they stand for, the tables they build and where items lie in the text. The tests pass a text to
 * the shared parsed() helper and walk down from root() with get() and indexing. A get() result is
 * dereferenced without a check, so a key asked for must be in its fixture.
 */
#include "platform/toml/document.hpp"
#include "tests/unit/platform_toml/toml_test_helpers.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace platform::toml {
namespace {

TEST(TomlParse, KeepsEveryByte) {
    // The fixtures mix what a parser could easily tidy away: a byte order mark, CRLF beside LF,
    // tabs, blanks around dots and inside headers, comments, and last lines with no line break.
    const std::string fixtures[] = {
        "",
        "# only a comment, no line break",
        "\xEF\xBB\xBF"
        "a = 1\n",
        "a = 1\r\nb = 'x'\r\n\r\n[t]\r\nc = 2",
        "# header\n\n  key   =   \"value\"   # trailing\n\n\n[ table . sub ]  # note\n\tx=1\n",
        "inline = { a = 1, b.c = [1, 2], d = {} }\narr = [\n  1, # one\n  2,\n\n]\n",
        "[[fruit]]\nname = \"apple\"\n[fruit.physical]\ncolor = \"red\"\n[[fruit.variety]]\nname = \"red "
        "delicious\"\n\n"
        "[[fruit]]\nname = \"banana\"\n",
        "ml = \"\"\"\nRoses are red\r\nViolets \\\n    are blue\"\"\"\nlit = '''\n C:\\raw\\path\n'''\n",
        "\"quoted key\" = 1\n'literal key' = 2\n1234 = 3\na . b . c = 4\n",
        "odt = 1979-05-27T07:32:00Z\nldt = 1979-05-27 07:32:00.999\nld = 1979-05-27\nlt = 07:32:00\n",
    };
    for (const std::string& text : fixtures) {
        const Document document = parsed(text);
        EXPECT_EQ(document.text(), text);
    }
}

TEST(TomlParse, ValuesOfEveryForm) {
    // Raw literals leave the backslashes for the TOML parser to decode. With four quotes at each
    // end, three are the delimiter and the fourth belongs to the text. A line break right after an
    // opening triple quote is dropped, and CRLF inside the string comes back as LF. The C++
    // literal 0755 is octal too, so both sides are 493. Fractions of a second stay as their
    // digits, and offsets are in minutes: -07:00 gives -7 * 60 = -420.
    const std::pair<std::string, Value> cases[] = {
        {R"("tab\there \"q\" \\ \u00e9 \U0001F600")", Value("tab\there \"q\" \\ \xC3\xA9 \xF0\x9F\x98\x80")},
        {R"('C:\Users\nodejs')", Value(R"(C:\Users\nodejs)")},
        {"\"\"\"\nline one\nline two\"\"\"", Value("line one\nline two")},
        {"\"\"\"a \\\n     \n   b\"\"\"", Value("a b")},
        {"\"\"\"\"quoted\"\"\"\"", Value("\"quoted\"")},
        {"'''\nfirst\r\n''second'''", Value("first\n''second")},
        {"''''''", Value("")},
        {"+99", Value(std::int64_t{99})},
        {"-17", Value(std::int64_t{-17})},
        {"1_000", Value(std::int64_t{1000})},
        {"0xDEAD_beef", Value(std::int64_t{0xDEADBEEF})},
        {"0o755", Value(std::int64_t{0755})},
        {"0b1101", Value(std::int64_t{13})},
        {"9223372036854775807", Value(std::int64_t{9223372036854775807})},
        {"-9223372036854775808", Value(std::numeric_limits<std::int64_t>::min())},
        {"-0.01", Value(-0.01)},
        {"5e+22", Value(5e22)},
        {"6.626e-34", Value(6.626e-34)},
        {"1e06", Value(1e6)},
        {"1_0.0_1", Value(10.01)},
        {"-inf", Value(-std::numeric_limits<double>::infinity())},
        {"true", Value(true)},
        {"1979-05-27T00:32:00.999999-07:00",
         Value(Datetime{LocalDate{1979, 5, 27}, LocalTime{0, 32, 0, "999999"}, UtcOffset{false, -420}})},
        {"1979-05-27t07:32:00z", Value(Datetime{LocalDate{1979, 5, 27}, LocalTime{7, 32, 0, ""}, UtcOffset{true, 0}})},
        {"2000-02-29 23:59:60", Value(Datetime{LocalDate{2000, 2, 29}, LocalTime{23, 59, 60, ""}, std::nullopt})},
        {"1979-05-27", Value(Datetime{LocalDate{1979, 5, 27}, std::nullopt, std::nullopt})},
        {"07:32:00.5", Value(Datetime{std::nullopt, LocalTime{7, 32, 0, "5"}, std::nullopt})},
        {"[1, \"a\", [2.5], ]", Value(Array{Value(1), Value("a"), Value(Array{Value(2.5)})})},
        {"[\n  1, # one\n  # between\n  2\n]", Value(Array{Value(1), Value(2)})},
    };
    for (const auto& [text, expected] : cases) {
        const Document document = parsed("v = " + text + "\n");
        EXPECT_EQ(document.root().get("v")->to_value(), expected) << text;
    }
    // NaN is unequal to itself, so a comparison like the one above would fail even for a right
    // answer.
    const Document nan = parsed("v = -nan\n");
    EXPECT_TRUE(std::isnan(*nan.root().get("v")->as_float()));
}

TEST(TomlParse, InlineTablesAndDottedKeysBuildTables) {
    const Document document = parsed("point = { x = 1, y.z = 2 }\nsite.\"google.com\" = true\n");
    Table y;
    y.insert_or_assign("z", Value(2));
    Table point;
    point.insert_or_assign("x", Value(1));
    point.insert_or_assign("y", Value(y));
    EXPECT_EQ(document.root().get("point")->to_value(), Value(point));
    EXPECT_EQ(document.root().get("point")->table_kind(), TableKind::Inline);
    const Item site = *document.root().get("site");
    EXPECT_EQ(site.table_kind(), TableKind::Dotted);
    // The quotes keep the dot inside the key: `site` has one child named `google.com`, not a
    // `google` holding `com`.
    EXPECT_EQ(site.get("google.com")->as_bool(), true);
}

TEST(TomlParse, TablesKeepDocumentOrderAndKinds) {
    const Document document = parsed("top = 0\n"
                                     "[a.b]\nx = 1\n"
                                     "[a]\ny = 2\n"
                                     "[[list]]\nn = 1\n"
                                     "[list.meta]\nm = 1\n"
                                     "[[list]]\nn = 2\n"
                                     "[a.b.c]\n"
                                     "[dotted]\nd.e = 1\n[dotted.d.f]\n");
    const Item root = document.root();
    std::vector<std::string> keys;
    for (const auto& entry : root.entries())
        keys.emplace_back(entry.key);
    // `a` takes its place from [a.b], which implies it before its own [a] header; the later
    // headers add no second entry.
    EXPECT_EQ(keys, (std::vector<std::string>{"top", "a", "list", "dotted"}));

    const Item a = *root.get("a");
    EXPECT_EQ(a.table_kind(), TableKind::Header);
    EXPECT_EQ(a.text(), "[a]");
    EXPECT_EQ(a.get("b")->get("c")->table_kind(), TableKind::Header);
    EXPECT_EQ(a.get("y")->as_integer(), 2);

    const Item list = *root.get("list");
    ASSERT_TRUE(list.is_array_of_tables());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].table_kind(), TableKind::ArrayEntry);
    // [list.meta] belongs to the latest [[list]] entry above it, which at that point is the first.
    EXPECT_EQ(list[0].get("meta")->get("m")->as_integer(), 1);
    EXPECT_EQ(list[1].get("n")->as_integer(), 2);
    // The array is spread over several headers, so no single span stands for it.
    EXPECT_FALSE(list.span());

    const Item d = *root.get("dotted")->get("d");
    // [dotted.d.f] adds a child to `d` but leaves it the kind that the dotted key `d.e` gave it.
    EXPECT_EQ(d.table_kind(), TableKind::Dotted);
    EXPECT_EQ(d.get("f")->table_kind(), TableKind::Header);
}

TEST(TomlParse, SpansPointIntoTheText) {
    const std::string text = "name = \"demo\"   # the name\nlist = [ 1,\n  2 ]\n[tbl]\n";
    const Document document = parsed(text);
    const auto entries = document.root().entries();
    // A span leaves out its end, so end - start is the length.
    EXPECT_EQ(text.substr(entries[0].key_span.start, entries[0].key_span.end - entries[0].key_span.start), "name");
    EXPECT_EQ(entries[0].value.text(), "\"demo\"");
    // The decorated text adds the blank after `=` and the trailing comment, but not the line
    // break.
    EXPECT_EQ(entries[0].value.decorated_text(), " \"demo\"   # the name");
    EXPECT_EQ(entries[1].value.text(), "[ 1,\n  2 ]");
    EXPECT_EQ(entries[1].value[1].text(), "2");
    // A header table's span covers its header alone: here 45 to 50, the five bytes of `[tbl]`.
    EXPECT_EQ(entries[2].value.span(), (Span{text.find("[tbl]"), text.find("[tbl]") + 5}));
    EXPECT_FALSE(document.root().span());
}

} // namespace
} // namespace platform::toml
