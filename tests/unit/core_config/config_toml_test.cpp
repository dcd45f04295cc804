/*
 * Checks how TOML text becomes a Config, without touching the file system. Each test gives a text
 * to parse_config_toml and compares either the whole resulting Config or the error. Together they
 * fix the defaults, the two ways an entry may be written, and the wording of faults.
 */
#include "core/config/config_toml.hpp"

#include <gtest/gtest.h>

namespace bundra::config {
namespace {

using Kind = OverrideSource::Kind;

// Unknown keys and tables are skipped at the top level and inside an index entry. Omitted fields
// take defaults: no name, `default` false, and a bare `[[project]]` still adds a project with
// empty lists.
TEST(ConfigToml, ReadsIndexesAndProjectsInFileOrder) {
    const auto config = parse_config_toml(R"(
extra = "ignored"
[[index]]
url = "https://a.example/"
colour = "ignored"

[[index]]
name = "b"
url = "https://a.example/"
default = true

[[project]]
identifiers = ["urn:kpar:one", "pkg:bundra/acme/one"]
sources = [{ src_path = "../one" }, { remote_git = "https://git.example/one.git" }]

[[project]]

[tool.other]
key = 1
)");
    ASSERT_TRUE(config) << config.error().message();
    const Config expected{
        {{std::nullopt, "https://a.example/", false}, {"b", "https://a.example/", true}},
        {{{"urn:kpar:one", "pkg:bundra/acme/one"},
          {{Kind::LocalSrc, "../one"}, {Kind::RemoteGit, "https://git.example/one.git"}}},
         {}},
    };
    EXPECT_EQ(*config, expected);
}

TEST(ConfigToml, EmptyTextsGiveAnEmptyConfig) {
    for (const char* text : {"", "# nothing\n", "index = []\nproject = []\n"}) {
        const auto config = parse_config_toml(text);
        ASSERT_TRUE(config) << text;
        EXPECT_EQ(*config, Config{}) << text;
    }
}

TEST(ConfigToml, ReadsEntriesWrittenByPosition) {
    const auto config = parse_config_toml("index = [[\"n\", \"https://a.example/\"], [\"m\", \"u\", true]]\n"
                                          "project = [[[\"urn:x\"]], []]\n");
    ASSERT_TRUE(config) << config.error().message();
    const Config expected{{{"n", "https://a.example/", false}, {"m", "u", true}}, {{{"urn:x"}, {}}, {}}};
    EXPECT_EQ(*config, expected);
}

TEST(ConfigToml, FaultsNameWhatIsWrong) {
    // A positional index needs its url, so one value is too few even though two are enough; the
    // message still speaks of 3 elements. A source table that fits no known form gets one general
    // message that does not name the key.
    const std::pair<const char*, const char*> cases[] = {
        {"[[index]]\nname = \"x\"\ndefault = true\n", "missing field `url`"},
        {"[[index]]\nurl = \"u\"\ndefault = \"yes\"\n", "invalid type: string \"yes\", expected a boolean"},
        {"[[index]]\nurl = \"u\"\ndefault = 1\n", "invalid type: integer `1`, expected a boolean"},
        {"[[index]]\nurl = 5\n", "invalid type: integer `5`, expected a string"},
        {"[index]\nurl = \"u\"\n", "invalid type: map, expected a sequence"},
        {"[project]\n", "invalid type: map, expected a sequence"},
        {"index = [\"u\"]\n", "invalid type: string \"u\", expected struct Index"},
        {"project = [1]\n", "invalid type: integer `1`, expected struct ConfigProject"},
        {"index = [[\"n\"]]\n", "invalid length 1, expected struct Index with 3 elements"},
        {"[[project]]\nidentifiers = \"urn:x\"\n", "invalid type: string \"urn:x\", expected a sequence"},
        {"[[project]]\nidentifiers = [1]\n", "invalid type: integer `1`, expected a string"},
        {"[[project]]\nsources = [{ editable = 1 }]\n",
         "data did not match any variant of untagged enum OverrideSource"},
    };
    for (const auto& [text, fault] : cases) {
        const auto config = parse_config_toml(text);
        ASSERT_FALSE(config) << text;
        // description() is the bare reason; message(), used in the syntax test below, starts with
        // the position.
        EXPECT_EQ(config.error().description(), fault) << text;
    }
}

TEST(ConfigToml, SyntaxErrorsAreReported) {
    const auto config = parse_config_toml("[[index]\nurl = \"u\"\n");
    ASSERT_FALSE(config);
    EXPECT_TRUE(config.error().message().starts_with("TOML parse error at line 1, column")) << config.error().message();
}

} // namespace
} // namespace bundra::config
