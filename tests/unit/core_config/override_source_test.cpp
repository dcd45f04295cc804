/*
 * Checks how a TOML value becomes an `OverrideSource` and how one is written back. Each test feeds
 * value text through `read_source`, which wraps it in a one-key document and decodes that key. The
 * last test starts from sources instead, rendering each to text before reading it again.
 */
#include "core/config/override_source.hpp"

#include "platform/toml/document.hpp"
#include "platform/toml/toml_writer.hpp"

#include <gtest/gtest.h>

namespace bundra::config {
namespace {

using Kind = OverrideSource::Kind;

// The prefix `s = ` is four bytes long, so a value's span starts at offset 4; the failure test
// relies on this.
platform::toml::Decoded<OverrideSource> read_source(const std::string& value_text) {
    auto document = platform::toml::Document::parse("s = " + value_text + "\n");
    EXPECT_TRUE(document) << value_text;
    return deserialize_config_source(*document->root().get("s"));
}

TEST(OverrideSource, FirstKindWithAStringValueWins) {
    // Precedence belongs to the kind, not to the order of the keys: `editable` beats an earlier
    // `remote_git`. A key whose value is not a string is passed over, so `editable = true` leaves
    // `src_path` to win. A one-string array reads as `Editable`.
    const std::pair<const char*, OverrideSource> cases[] = {
        {R"({ editable = "e" })", {Kind::Editable, "e"}},
        {R"({ src_path = "s", kpar_path = "k" })", {Kind::LocalSrc, "s"}},
        {R"({ remote_git = "g", editable = "e" })", {Kind::Editable, "e"}},
        {R"({ editable = true, src_path = "s" })", {Kind::LocalSrc, "s"}},
        {R"({ remote_kpar = "https://x.example/p.kpar", mirror = "m" })",
         {Kind::RemoteKpar, "https://x.example/p.kpar"}},
        {R"({ remote_src = "https://x.example/p/" })", {Kind::RemoteSrc, "https://x.example/p/"}},
        {R"({ kpar_path = "../p.kpar" })", {Kind::LocalKpar, "../p.kpar"}},
        {R"(["only"])", {Kind::Editable, "only"}},
    };
    for (const auto& [text, expected] : cases) {
        const auto source = read_source(text);
        ASSERT_TRUE(source) << text << ": " << source.error().message();
        EXPECT_EQ(*source, expected) << text;
    }
}

TEST(OverrideSource, UnmatchedValuesFailAtTheValue) {
    for (const std::string text : {"{ editable = 1 }", "{}", "\"plain\"", "[]", "[\"a\", \"b\"]", "[1]"}) {
        const auto source = read_source(text);
        ASSERT_FALSE(source) << text;
        EXPECT_EQ(source.error().description(), "data did not match any variant of untagged enum OverrideSource");
        // The span covers the whole value, not the offending key: `{}` gives 4 to 6.
        EXPECT_EQ(source.error().span(), (platform::toml::Span{4, 4 + text.size()})) << text;
    }
}

TEST(OverrideSource, WrittenTablesReadBack) {
    // Quotes, a backslash and a tab are included because they must be escaped to survive the trip.
    const OverrideSource sources[] = {
        {Kind::Editable, "proj"},
        {Kind::LocalSrc, "a \"quoted\" path"},
        {Kind::LocalKpar, "x.kpar"},
        {Kind::RemoteKpar, "https://x.example/p.kpar"},
        {Kind::RemoteSrc, "https://x.example/p/"},
        {Kind::RemoteGit, "back\\slash\ttab"},
    };
    for (const auto& source : sources) {
        const std::string rendered = platform::toml::render_value(override_source_to_inline_table(source));
        const auto read = read_source(rendered);
        ASSERT_TRUE(read) << rendered;
        EXPECT_EQ(*read, source) << rendered;
    }
    EXPECT_EQ(platform::toml::render_value(override_source_to_inline_table({Kind::RemoteGit, "u"})),
              "{ remote_git = \"u\" }");
}

} // namespace
} // namespace bundra::config
