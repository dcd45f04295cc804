/*
 * Checks the `pkg:bundra` package URL parser, the segment rules beneath it, and the function that
 * builds a project IRI from a publisher and a name. Parsing has three outcomes: two segments,
 * success holding no value when the text is not such a URL at all, or an error when it is one but
 * breaks a rule. The IRI builder relies on the same segment rules and falls back to a
 * `urn:bundra:` form when they are not met.
 */
#include "core/model/project_iri.hpp"
#include "core/model/purl.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

// The scheme matches in either case, so `PKG:` is accepted. The `bundra` part must be lower case,
// as the next test shows.
TEST(ParseBundraPurl, CanonicalPackageUrlsGiveTheirSegments) {
    const std::pair<const char*, BundraPurl> cases[] = {
        {"pkg:bundra/acme/widgets", {"acme", "widgets"}},
        {"PKG:bundra/acme/widgets", {"acme", "widgets"}},
        {"pkg:bundra/acme/a.b", {"acme", "a.b"}},
        {"pkg:bundra/a-1/x-y.z", {"a-1", "x-y.z"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        const auto purl = parse_bundra_purl(text);
        ASSERT_TRUE(purl.has_value()) << purl.error().message();
        EXPECT_EQ(*purl, expected);
    }
}

// The outer result must hold a value here, because a foreign text is no error. `pkg:bundra` lacks
// the slash that would make it one of these URLs, whereas `pkg:bundra/` is one and is refused for
// its shape.
TEST(ParseBundraPurl, OtherTextsAreNotPackageUrls) {
    for (const char* text : {"pkg:BUNDRA/acme/widgets", "pkg:bundra", "pkg:bundr/", "urn:bundra:acme/lib",
                             "pk:bundra/a/b", "https://example.com/pkg:bundra/a/b", ""}) {
        SCOPED_TRACE(text);
        const auto purl = parse_bundra_purl(text);
        ASSERT_TRUE(purl.has_value());
        EXPECT_EQ(*purl, std::nullopt);
    }
}

// The segment count is checked before the segments: `a`, `b` and `c` are all too short, yet the
// fault reported is three segments instead of two. A trailing slash adds an empty segment, so
// `acme/lib/` also counts as three. Segments that are valid but not in canonical form get their
// own message with the corrected URL.
TEST(ParseBundraPurl, RejectionsExplainTheFault) {
    const std::pair<const char*, const char*> cases[] = {
        {"pkg:bundra/a/b/c", "`pkg:bundra/a/b/c` is not a valid `pkg:bundra` PURL: expected exactly two "
                             "`/`-separated segments after `pkg:bundra/`, found 3"},
        {"pkg:bundra/", "`pkg:bundra/` is not a valid `pkg:bundra` PURL: expected exactly two `/`-separated "
                        "segments after `pkg:bundra/`, found 1"},
        {"pkg:bundra/acme/lib/", "`pkg:bundra/acme/lib/` is not a valid `pkg:bundra` PURL: expected exactly two "
                                 "`/`-separated segments after `pkg:bundra/`, found 3"},
        {"pkg:bundra/acme-/lib", "`pkg:bundra/acme-/lib` is not a valid `pkg:bundra` PURL: publisher segment `acme-` "
                                 "is not a valid `pkg:bundra` field (3-50 ASCII alphanumeric chars, with single ` ` or "
                                 "`-` separators between words)"},
        {"pkg:bundra/ac/widgets", "`pkg:bundra/ac/widgets` is not a valid `pkg:bundra` PURL: publisher segment `ac` is "
                                  "not a valid `pkg:bundra` field (3-50 ASCII alphanumeric chars, with single ` ` or "
                                  "`-` separators between words)"},
        {"pkg:bundra/acme/wid..gets", "`pkg:bundra/acme/wid..gets` is not a valid `pkg:bundra` PURL: name segment "
                                      "`wid..gets` is not a valid `pkg:bundra` field (3-50 ASCII alphanumeric chars, "
                                      "with single ` `, `-`, or `.` separators between words)"},
        {"pkg:bundra/Acme Corp/Widgets", "`pkg:bundra/Acme Corp/Widgets` is not a valid `pkg:bundra` PURL, but can be "
                                         "normalized to `pkg:bundra/acme-corp/widgets`"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const auto purl = parse_bundra_purl(text);
        ASSERT_FALSE(purl.has_value());
        EXPECT_EQ(purl.error().message(), message);
        EXPECT_EQ(purl.error().purl(), text);
    }
    // The error carries its details as fields too, so callers need not take the message apart.
    // `publisher` and `name` hold the normalized segments in the last case, not the ones given.
    const auto shape = parse_bundra_purl("pkg:bundra/a/b/c");
    EXPECT_EQ(shape.error().kind(), PurlError::Kind::WrongShape);
    EXPECT_EQ(shape.error().segments(), 3u);
    const auto normalized = parse_bundra_purl("pkg:bundra/Acme Corp/Widgets");
    EXPECT_EQ(normalized.error().kind(), PurlError::Kind::NotNormalized);
    EXPECT_EQ(normalized.error().publisher(), "acme-corp");
    EXPECT_EQ(normalized.error().name(), "widgets");
}

TEST(PurlSegments, LengthLimitsAndNormalisation) {
    // 1 + 48 + 1 gives exactly 50 characters, the longest segment allowed. Adding one `x` makes 51
    // and is refused.
    const std::string fifty = "a" + std::string(48, 'b') + "c";
    EXPECT_TRUE(parse_bundra_purl("pkg:bundra/" + fifty + "/" + fifty).value().has_value());
    EXPECT_EQ(parse_bundra_purl("pkg:bundra/" + fifty + "x/lib").error().kind(), PurlError::Kind::InvalidPublisher);
    EXPECT_EQ(parse_bundra_purl("pkg:bundra/acme/" + fifty + "x").error().kind(), PurlError::Kind::InvalidName);
    // Only ASCII letters are lowered and only spaces become hyphens. The tab and the two UTF-8
    // bytes pass through unchanged.
    EXPECT_EQ(normalize_purl_segment("My Lib\tX\xC3\x84"), "my-lib\tx\xC3\x84");
    // The flag says whether a dot may separate words, which holds for names but not for
    // publishers.
    EXPECT_TRUE(normalized_segment_is_valid("My Lib", false));
    EXPECT_FALSE(normalized_segment_is_valid("My.Lib", false));
    EXPECT_TRUE(normalized_segment_is_valid("My.Lib", true));
    EXPECT_FALSE(normalized_segment_is_valid("My  Lib", true)); // two separators side by side
}

// Both parts must be valid after normalizing to get a package URL: `ab` is one character short, so
// `Lib` keeps its capital in the URN. The fallback escapes byte by byte what an IRI segment cannot
// hold: `/` becomes `%2F`, a space `%20`, and the invalid UTF-8 byte `%FF`. Printable non-ASCII
// such as `é` stays as it is, while the control character U+0085 and the private-use U+E000 are
// escaped.
TEST(ProjectIriFromPublisherName, PackageUrlWhenValidElseEncodedUrn) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Acme Corp", "My Lib", "pkg:bundra/acme-corp/my-lib"},
        {"acme", "widgets.core", "pkg:bundra/acme/widgets.core"},
        {"ab", "Lib", "urn:bundra:ab/Lib"},
        {"A/B Co", "Lib", "urn:bundra:A%2FB%20Co/Lib"},
        {"Caf\xC3\xA9 Co", "x~y_z", "urn:bundra:Caf\xC3\xA9%20Co/x~y_z"},
        {"a\xC2\x85", "\xEE\x80\x80?", "urn:bundra:a%C2%85/%EE%80%80%3F"},
        {"a\xFF", "b", "urn:bundra:a%FF/b"},
    };
    for (const auto& [publisher, name, expected] : cases) {
        SCOPED_TRACE(publisher);
        EXPECT_EQ(project_iri_from_publisher_name(publisher, name), expected);
    }
}

} // namespace
} // namespace bundra::model
