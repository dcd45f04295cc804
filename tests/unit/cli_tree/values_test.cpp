#include "cli/tree/root/root_command.hpp"
#include "cli/tree/values/index_location_text.hpp"
#include "cli/tree/values/iri_value_parsers.hpp"
#include "cli/tree/values/usage_shorthand.hpp"
#include "cli/tree/values/value_choices.hpp"

#include <gtest/gtest.h>

namespace bundra::cli {
namespace {

using Names = std::vector<std::string>;

TEST(ValueChoices, ListVisibleValueTextsWithoutAliases) {
    EXPECT_EQ(collect_cli_enum_possible_values<DependencyScope>(), (Names{"none", "deps", "deps-std", "std"}));
    EXPECT_EQ(collect_cli_enum_possible_values<TrustedPublishingMode>(), (Names{"auto", "always", "never"}));
    EXPECT_EQ(collect_cli_enum_possible_values<MetamodelRelease>(), (Names{"20250201"}));
    EXPECT_EQ(collect_cli_enum_possible_values<KparCompression>(), (Names{"stored", "deflated"}));
}

TEST(ValueChoices, MetamodelIdentifiersAppendTheReleaseDirectly) {
    EXPECT_EQ(std::string(metamodel_identifier_prefix(MetamodelKind::SysML)) + "20250201",
              "https://www.omg.org/spec/SysML/20250201");
    EXPECT_EQ(metamodel_identifier_prefix(MetamodelKind::KerML), "https://www.omg.org/spec/KerML/");
    EXPECT_EQ(possible_value(MetamodelKind::KerML).help,
              "KerML metamodel. Identifier: `https://www.omg.org/spec/KerML/<release>`");
}

TEST(ValueChoices, CompressionDefaultIsTheSameForEveryBuild) {
    (void)build_cli_command();
    const std::string* first = &default_kpar_compression_text();
    (void)build_cli_command();
    EXPECT_EQ(&default_kpar_compression_text(), first);
    EXPECT_EQ(*first, "deflated");
}

std::string parsed(const ValueParser& parser, std::string_view word) {
    auto value = parser.parse(word, ValueSource::CommandLine);
    if (!value) return "refused: " + value.error().reason().plain();
    return value->get_if<platform::iri::Iri>()->as_str();
}

TEST(IriParsers, LocatorKeepsIrisAndExpandsShorthands) {
    const ValueParser locator = locator_iri_parser();
    EXPECT_EQ(parsed(locator, "HTTPS://Example.com/a/../b"), "HTTPS://Example.com/a/../b");
    EXPECT_EQ(parsed(locator, "acme/lib"), "pkg:bundra/acme/lib");
    const std::string refused = parsed(locator, "../lib");
    EXPECT_TRUE(refused.starts_with("refused: ")) << refused;
    EXPECT_TRUE(refused.ends_with("\nhint: if you wanted to use a path, use `--path` instead")) << refused;
}

TEST(IriParsers, WebsiteTriesHttpsOnceAndReportsTheFirstError) {
    const ValueParser website = website_iri_parser();
    EXPECT_EQ(parsed(website, "example.com/x"), "https://example.com/x");
    EXPECT_EQ(parsed(website, "urn:a:b"), "urn:a:b");
    const std::string refused = parsed(website, "a b");
    EXPECT_EQ(refused, "refused: " + platform::iri::Iri::parse("a b").error().message());
}

TEST(UsageShorthand, ExpandsOnlyPublisherSlashName) {
    EXPECT_EQ(read_usage_shorthand("acme/lib").value(), "pkg:bundra/acme/lib");
    for (const char* other : {"urn:a/b", "lib", "a/b/c"})
        EXPECT_EQ(read_usage_shorthand(other).value(), std::nullopt) << other;
    EXPECT_FALSE(read_usage_shorthand("Acme/lib").has_value());
}

TEST(IndexLocation, AcceptsHttpUrlsAndSinglePlaceholderTemplates) {
    EXPECT_TRUE(parse_index_location("https://idx.example/").has_value());
    EXPECT_TRUE(parse_index_location("http://127.0.0.1:8080/idx").has_value());
    EXPECT_TRUE(parse_index_location("https://h.example/files/{path_raw}?ref=main").has_value());
    EXPECT_EQ(parse_index_location("https://u:secret@h.example/").error(),
              "index URL `https://<redacted>@h.example/` includes username or password;\nURL userinfo is not allowed");
    EXPECT_EQ(parse_index_location("https://h.example/{path}/{path}").error(),
              "index URL template `https://h.example/{path}/{path}` must contain a `{path}` or `{path_raw}` "
              "placeholder\nexactly once, found 2 occurrences");
    EXPECT_TRUE(parse_index_location("https://h.example/#top").error().find("fragment") != std::string::npos);
    // Templates obey the rules of plain URLs; the value is the location's canonical text.
    EXPECT_EQ(parse_index_location("ftp://h.example/{path}").error(),
              "index URL `ftp://h.example/{path}` uses scheme `ftp`;\nonly `http` and `https` are supported");
    EXPECT_TRUE(parse_index_location("https://u:secret@h.example/{path}")
                    .error()
                    .starts_with("index URL `https://<redacted>@h.example/{path}` includes username or password"));
    EXPECT_EQ(parse_index_location("https://IDX.example/a").value().text, "https://idx.example/a/");
}

} // namespace
} // namespace bundra::cli
