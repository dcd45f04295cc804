/*
 * Checks edits made to a TOML document in place, where everything outside the edited part must
 * keep its exact text, comments and blank lines included. New values are passed in as TOML text,
 * usually made by the render functions or DocumentWriter, and the tests compare the whole
 * resulting text. An edit makes earlier items stale, so the tests look items up again from the
 * root before each further change.
 */
#include "platform/error/internal_error.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/toml_writer.hpp"
#include "tests/unit/platform_toml/toml_test_helpers.hpp"

#include <gtest/gtest.h>

namespace platform::toml {
namespace {

// Comments, a trailing remark and blank lines are included so that an edit that disturbs its
// surroundings shows up in the comparison.
const std::string config = "# user settings\n"
                           "\n"
                           "[[index]]\n"
                           "url = \"https://a.example/\"  # primary\n"
                           "\n"
                           "[[project]]\n"
                           "identifiers = [\"urn:x\"]\n"
                           "sources = [{ src_path = \"old\" }]\n"
                           "\n"
                           "# trailing comment\n";

// `text` with `from` (which occurs once) replaced by `to`.
std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
    // The searched text must occur: find would otherwise return npos, and replace throws
    // std::out_of_range for that position.
    std::string out = text;
    return out.replace(out.find(from), from.size(), to);
}

// Looks the entry up afresh on each call, because an item obtained before an edit can no longer be
// used. The document must contain "project".
Item project(const Document& document, std::size_t index) { return (*document.root().get("project"))[index]; }

TEST(TomlEdit, ReplacesOnlyTheValue) {
    Document document = parsed(config);
    // The new value must already be TOML text; render_string adds the quotes. The remark after the
    // old value stays on its line.
    document.replace_value(*(*document.root().get("index"))[0].get("url"), render_string("https://b.example/"));
    EXPECT_EQ(document.text(), replaced(config, "\"https://a.example/\"", "\"https://b.example/\""));

    const Item sources = *project(document, 0).get("sources");
    document.replace_value(sources[0], render_value(Value(Table{})));
    EXPECT_NE(document.text().find("sources = [{}]\n"), std::string::npos);
}

TEST(TomlEdit, SetValueReplacesInPlaceOrAddsALine) {
    Document document = parsed(config);
    const Value sources[] = {Value("urn:y")};
    document.set_value(project(document, 0), "sources", render_multiline_array(sources));
    const std::string after_replace =
        replaced(config, "sources = [{ src_path = \"old\" }]", "sources = [\n    \"urn:y\",\n]");
    EXPECT_EQ(document.text(), after_replace);

    // A new key goes directly after the last key of its table, before the blank line and the
    // comment that follow.
    document.set_value(project(document, 0), "note", render_string("n"));
    EXPECT_EQ(document.text(), replaced(after_replace, "]\n\n# trailing", "]\nnote = \"n\"\n\n# trailing"));

    document.set_value(document.root(), "top level", "1");
    EXPECT_EQ(document.text().substr(0, 16), "\"top level\" = 1\n");
}

TEST(TomlEdit, SetValueInInlineTables) {
    // Adding to an inline table inserts a comma only when there is already an entry, and the loose
    // spaces in the empty table are tidied.
    Document document = parsed("a = { x = 1 }\nb = {   }\n");
    document.set_value(*document.root().get("a"), "y", "2");
    document.set_value(*document.root().get("b"), "z", "3");
    document.set_value(*document.root().get("a"), "x", "0");
    EXPECT_EQ(document.text(), "a = { x = 0, y = 2 }\nb = { z = 3 }\n");
}

TEST(TomlEdit, SetValueOverATableReplacesItsSections) {
    // "sub" exists as a section of its own, so setting it removes the header and its keys and
    // writes a plain key into [t] instead. Section [u] is untouched.
    Document document = parsed("[t]\nx = 1\n\n[t.sub]\ny = 2\n\n[u]\nz = 3\n");
    document.set_value(*document.root().get("t"), "sub", "\"flat\"");
    EXPECT_EQ(document.text(), "[t]\nx = 1\nsub = \"flat\"\n\n[u]\nz = 3\n");
}

TEST(TomlEdit, RemovesKeysWithTheirCommentsAndSubTables) {
    // The comment above b goes with it, both dotted lines of c count as one key, and removing t
    // takes [t.sub] along.
    Document document =
        parsed("a = 1\n# about b\nb = 2\nc.d = 3\nc.e = 4\n\n[t]\nx = 1\n[t.sub]\ny = 2\n\n[u]\nz = 3\n");
    EXPECT_TRUE(document.remove_key(document.root(), "b"));
    EXPECT_TRUE(document.remove_key(document.root(), "c"));
    EXPECT_TRUE(document.remove_key(document.root(), "t"));
    EXPECT_FALSE(document.remove_key(document.root(), "missing"));
    EXPECT_EQ(document.text(), "a = 1\n\n[u]\nz = 3\n");
}

TEST(TomlEdit, AppendsAnArrayEntryAfterTheLastOne) {
    DocumentWriter body;
    body.key_value("identifiers", Value(Array{Value("urn:z")}));
    // The extra section at the end shows that the new entry follows the last project entry and is
    // not simply put at the end of the text.
    Document document = parsed(config + "[other]\nk = 1\n");
    document.append_array_table_entry({"project"}, body.text());
    EXPECT_EQ(document.text(), replaced(config + "[other]\nk = 1\n", "\"old\" }]\n",
                                        "\"old\" }]\n\n[[project]]\nidentifiers = [\"urn:z\"]\n"));
    EXPECT_EQ(document.root().get("project")->size(), 2u);
}

TEST(TomlEdit, CreatesAnArrayOfTablesAtTheEnd) {
    DocumentWriter body;
    const Value identifiers[] = {Value("urn:x")};
    const Value sources[] = {Value(Table{})};
    body.key_multiline_array("identifiers", identifiers);
    body.key_multiline_array("sources", sources);

    // An empty document gets no blank line before the first header.
    Document empty = parsed("");
    empty.append_array_table_entry({"project"}, body.text());
    EXPECT_EQ(empty.text(), "[[project]]\nidentifiers = [\n    \"urn:x\",\n]\nsources = [\n    {},\n]\n");

    // Neither the document nor the body ends in a newline here; both get one, so the header starts
    // on its own line.
    Document unterminated = parsed("a = 1");
    unterminated.append_array_table_entry({"project"}, "b = 2");
    EXPECT_EQ(unterminated.text(), "a = 1\n\n[[project]]\nb = 2\n");
}

TEST(TomlEdit, RemovesOneArrayEntryWithItsSubTables) {
    // The second entry owns the comment above it and the [p.meta] section below it, so both
    // disappear with it.
    const std::string text = "[[p]]\nn = 1\n\n# second\n[[p]]\nn = 2\n[p.meta]\nm = 1\n\n[[p]]\nn = 3\n";
    Document document = parsed(text);
    document.remove_array_table_entry(*document.root().get("p"), 1);
    EXPECT_EQ(document.text(), "[[p]]\nn = 1\n\n[[p]]\nn = 3\n");
    // Positions count the entries that are left now. The blank line that separated the two remains
    // at the top.
    document.remove_array_table_entry(*document.root().get("p"), 0);
    EXPECT_EQ(document.text(), "\n[[p]]\nn = 3\n");
}

TEST(TomlEdit, RefusesStaleItemsAndWrongTargets) {
    Document document = parsed(config);
    // This item is taken before the edit on purpose: using it afterwards must throw instead of
    // reading outdated positions.
    const Item root = document.root();
    document.set_value(root, "x", "1");
    EXPECT_THROW(root.get("x"), InternalError);
    // An array of tables is spread over sections and has no single value text to replace.
    EXPECT_THROW(document.replace_value(*document.root().get("index"), "1"), InternalError);
    EXPECT_THROW(document.set_value(document.root(), "x", "\"unterminated"), InternalError);
    // "x" already holds an integer, so it cannot become an array of tables.
    EXPECT_THROW(document.append_array_table_entry({"x"}, ""), InternalError);
    Document other = parsed(config);
    // Items are tied to the document they came from, even when another has the same text.
    EXPECT_THROW(document.set_value(other.root(), "y", "1"), InternalError);
}

} // namespace
} // namespace platform::toml
