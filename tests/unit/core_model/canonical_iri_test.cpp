/*
 * Runs iri_to_index_path on IRIs and compares the outcome as one string, which canonical_text
 * makes from a plain IRI, a publisher and name pair, or an error. The tables show how little is
 * rewritten: a missing path and a non-ASCII host are changed, while letter case, ports, escapes
 * and dot segments stay as written.
 */
#include "core/model/canonical_iri.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

// The prefixes "error: " and "purl: " keep the three outcomes apart, so a table row also fixes
// which form was chosen.
std::string canonical_text(std::string_view input) {
    const auto canonical = iri_to_index_path(input);
    if (!canonical) return "error: " + canonical.error().message();
    if (const auto* text = std::get_if<CanonicalIri::Text>(&canonical->form)) return text->iri;
    const auto& purl = std::get<CanonicalIri::Purl>(canonical->form);
    return "purl: " + purl.publisher + " " + purl.name;
}

TEST(IriToIndexPath, CanonicalForms) {
    // The scheme `PKG` matches in capitals but `BUNDRA` does not, so that row stays a plain IRI.
    // The literals are split after \xBC because the `c` that follows would be read as part of the
    // hex escape.
    const std::pair<const char*, const char*> cases[] = {
        {"pkg:bundra/acme/widgets", "purl: acme widgets"},
        {"PKG:bundra/acme/a.b", "purl: acme a.b"},
        {"pkg:BUNDRA/acme/widgets", "pkg:BUNDRA/acme/widgets"},
        {"https://example.com", "https://example.com/"},
        {"HTTP://example.com?q=1#f", "HTTP://example.com/?q=1#f"},
        {"https://example.com#f", "https://example.com/#f"},
        {"https://example.com/a/../b", "https://example.com/a/../b"},
        {"HTTPS://User@Example.COM:443/%7e/./x", "HTTPS://User@Example.COM:443/%7e/./x"},
        {"https://u@b\xC3\xBC"
         "cher.example:8080/p?q",
         "https://u@xn--bcher-kva.example:8080/p?q"},
        {"ftp://b\xC3\xBC"
         "cher.example",
         "ftp://xn--bcher-kva.example"},
        {"urn:bundra:Acme%20Corp/My%20Lib", "urn:bundra:Acme%20Corp/My%20Lib"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(canonical_text(input), expected) << input;
}

TEST(IriToIndexPath, Failures) {
    EXPECT_EQ(canonical_text("pkg:bundra/Acme Corp/Widgets"),
              "error: `pkg:bundra/Acme Corp/Widgets` is not a valid `pkg:bundra` PURL, but can be normalized to "
              "`pkg:bundra/acme-corp/widgets`");
    EXPECT_EQ(canonical_text("acme/lib"),
              "error: IRI is not a well-formed RFC 3987 IRI: no scheme found in an absolute IRI");
    EXPECT_EQ(canonical_text("https://a\xE2\x80\x8D"
                             "b.example/"),
              "error: host `a\xE2\x80\x8D"
              "b.example` is not a valid IDN and cannot be converted to Punycode");

    const auto purl = iri_to_index_path("pkg:bundra/a/b/c");
    // Stops the test before error() is called on a success.
    ASSERT_FALSE(purl.has_value());
    EXPECT_EQ(purl.error().text(), "pkg:bundra/a/b/c");
    EXPECT_TRUE(std::holds_alternative<PurlError>(purl.error().cause()));
    const auto idn = iri_to_index_path("https://xn--a.example/");
    EXPECT_EQ(canonical_text("https://xn--a.example/"), "https://xn--a.example/"); // ASCII hosts are kept as written
    EXPECT_TRUE(idn.has_value());
}

} // namespace
} // namespace bundra::model
