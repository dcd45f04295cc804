/*
 * Checks how an index location, a project IRI and a version become the URL of a file in the index,
 * and which inputs are refused. A location is first parsed into either a plain base URL or a
 * template with a placeholder; the URL functions then append or insert the project's segments, the
 * version and the file name, escaping by the rules of that form. The tests go from whole URLs to
 * the escaping of one segment, then to refusals, and last compare the call that makes a version's
 * three files at once with the call that makes one.
 */
#include "core/index/index_file_urls.hpp"

#include "platform/crypto/sha256.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace bundra::index {
namespace {

// A std::string rather than a view, so that a braced list holding it next to another std::string
// deduces a single element type.
const std::string kPurl = "pkg:bundra/acme/lib";

// The URL of `versions.json` when `version` is empty, else of that version's file.
std::expected<platform::url::Url, IndexProtocolError> file_url(const std::string& location, const std::string& iri,
                                                               const std::string& version, const std::string& file) {
    // value() throws on a location that does not parse, so a mistyped location in a test ends that
    // test instead of looking like a refused IRI or version.
    const auto parsed = parse_index_location(location).value();
    if (version.empty()) return versions_json_url(parsed, iri);
    return index_version_file_url(parsed, iri, version, file);
}

TEST(IndexFileUrls, ProjectFilesLieUnderTheProjectsSegmentsAndTheVersion) {
    // Any IRI but a package URL is filed under the digest of its normalised text.
    const std::string plain_iri = platform::crypto::sha256_hex("http://example.com/");
    const std::string idn_iri = platform::crypto::sha256_hex("https://xn--bcher-kva.example/x");
    struct Case {
        std::string location, iri, version, file, expected;
    };
    // A plain location gets a slash if it lacks one and keeps any it has: `/idx` gives
    // `/idx/acme`, `/a//` gives `/a//acme`. Its query stays behind the path. In a template,
    // `{path}` takes the joined path as one escaped value, so `acme/lib/1.0.0` becomes
    // `acme%2Flib%2F1.0.0`, while `{path_raw}` keeps the slashes between segments. A `+` in a
    // version becomes `%2B` in both template forms.
    const Case cases[] = {
        {"https://host/idx", kPurl, "", "", "https://host/idx/acme/lib/versions.json"},
        {"https://host", kPurl, "1.0.0", ".meta.json", "https://host/acme/lib/1.0.0/.meta.json"},
        {"https://host/idx?x=1", kPurl, "1.2.0-beta.1", "project.kpar",
         "https://host/idx/acme/lib/1.2.0-beta.1/project.kpar?x=1"},
        {"https://host/a//", kPurl, "", "", "https://host/a//acme/lib/versions.json"},
        {"https://host/api/files/{path}/raw?ref=main", kPurl, "1.0.0", "project.kpar",
         "https://host/api/files/acme%2Flib%2F1.0.0%2Fproject.kpar/raw?ref=main"},
        {"https://host/api/files/{path_raw}/raw?ref=main", kPurl, "1.0.0", "project.kpar",
         "https://host/api/files/acme/lib/1.0.0/project.kpar/raw?ref=main"},
        {"https://host/get?file={path}", kPurl, "", "", "https://host/get?file=acme%2Flib%2Fversions.json"},
        {"https://host/idx/", "http://example.com", "", "", "https://host/idx/_iri/" + plain_iri + "/versions.json"},
        {"https://host/idx/", "https://bücher.example/x", "2.0.0", ".project.json",
         "https://host/idx/_iri/" + idn_iri + "/2.0.0/.project.json"},
        {"https://host/{path_raw}", "http://example.com", "1.0.0+b.7", ".project.json",
         "https://host/_iri/" + plain_iri + "/1.0.0%2Bb.7/.project.json"},
    };
    for (const Case& c : cases) {
        auto url = file_url(c.location, c.iri, c.version, c.file);
        // ASSERT stops here because the next line dereferences the URL. The streamed error() is
        // evaluated just when the assertion fails, which is when an error exists.
        ASSERT_TRUE(url.has_value()) << c.location << " " << c.iri << ": " << url.error().message();
        EXPECT_EQ(url->href(), c.expected) << c.location << " " << c.iri;
    }
}

TEST(IndexFileUrls, EachFormEscapesASegmentByItsOwnRules) {
    // A plain location escapes as a URL path segment does (`+` stays); a template escapes every
    // byte outside the unreserved characters.
    const std::string name = "a b+c%/ü?";
    EXPECT_EQ(index_location_join(parse_index_location("https://host/idx/").value(), name).href(),
              "https://host/idx/a%20b+c%25%2F%C3%BC%3F");
    EXPECT_EQ(index_location_join(parse_index_location("https://host/f/{path}").value(), name).href(),
              "https://host/f/a%20b%2Bc%25%2F%C3%BC%3F");
    // The same result as for `{path}`: what `{path_raw}` leaves alone is the slash between
    // segments, whereas a slash inside a segment is still escaped to `%2F`. Otherwise one name
    // could turn into two path levels.
    EXPECT_EQ(index_location_join(parse_index_location("https://host/f/{path_raw}").value(), name).href(),
              "https://host/f/a%20b%2Bc%25%2F%C3%BC%3F");
}

TEST(IndexFileUrls, RefusalsNameTheIriOrTheVersion) {
    struct Case {
        std::string iri;
        std::optional<std::string> version; // none: `versions.json`
        std::string message;                // empty: an unsafe version
    };
    // An empty version is a refused version here, not a request for `versions.json`, hence the
    // optional. The last entry gives its length of 4 so that the NUL stays part of the string;
    // without it the text would end at `1.0`. `1..0` shows that two dots are refused anywhere in
    // the version, not just as a whole component.
    const Case cases[] = {
        {"pkg:bundra/a/b/c", std::nullopt, "malformed `pkg:bundra` IRI `pkg:bundra/a/b/c`"},
        // The IRI is checked first.
        {"pkg:bundra/a/b/c", "../x", "malformed `pkg:bundra` IRI `pkg:bundra/a/b/c`"},
        {"no scheme", "1.0.0", "cannot canonicalize IRI `no scheme` for `_iri` bucket"},
        {kPurl, "../../other", ""},
        {kPurl, "..", ""},
        {kPurl, "", ""},
        {kPurl, "a/b", ""},
        {kPurl, "a\\b", ""},
        {kPurl, ".hidden", ""},
        {kPurl, "1..0", ""},
        {kPurl, std::string("1.0\0", 4), ""},
    };
    // Both forms of location must refuse alike, since the checks concern the IRI and the version
    // and not how the URL is put together.
    for (const char* text : {"https://host/idx/", "https://host/{path_raw}"}) {
        const auto location = parse_index_location(text).value();
        for (const Case& c : cases) {
            auto url = c.version ? index_version_file_url(location, c.iri, *c.version, "project.kpar")
                                 : versions_json_url(location, c.iri);
            // The href() in the failure text is read just when the URL exists, as gtest evaluates
            // streamed values on failure alone.
            ASSERT_FALSE(url.has_value()) << c.iri << " " << c.version.value_or("") << ": " << url->href();
            if (!c.message.empty()) {
                ASSERT_TRUE(std::holds_alternative<IndexProtocolError::MalformedIri>(url.error().variant()));
                EXPECT_EQ(url.error().message(), c.message);
                EXPECT_NE(url.error().source(), nullptr);
                continue;
            }
            ASSERT_TRUE(std::holds_alternative<IndexProtocolError::UnsafeVersion>(url.error().variant()))
                << url.error().message();
            // The error carries the rejected text unchanged, including the four-character one that
            // ends in NUL.
            EXPECT_EQ(std::get<IndexProtocolError::UnsafeVersion>(url.error().variant()).version, *c.version);
        }
    }
    EXPECT_EQ(index_version_file_url(parse_index_location("https://host/").value(), kPurl, "../x", ".meta.json")
                  .error()
                  .message(),
              "version `../x` cannot name a directory of the index: it must be one path component without `/`, `\\`, "
              "`..` or NUL that does not start with `.`");
}

// A version's three files, made together, are the URLs each gets made alone, whatever the
// location's form and whatever its segments need escaped; an unsafe version is refused alike.
TEST(IndexFileUrls, AVersionsFilesMadeTogetherAreThoseMadeOneByOne) {
    // Covers a base with and without a trailing slash, with a doubled slash and with a query, and
    // templates with the placeholder in the path and in the query.
    const char* locations[] = {"https://host/idx",          "https://host/idx/",      "https://host/a//",
                               "https://host/idx?x=1",      "https://host/f/{path}",  "https://host/f/{path_raw}/raw",
                               "https://host/get?file={path}"};
    for (const char* text : locations) {
        const auto location = parse_index_location(text).value();
        for (const std::string& iri : {kPurl, std::string("https://bücher.example/x")}) {
            // The segments depend on the IRI alone, so they are worked out once and reused for
            // each version, whereas the one-file call starts from the IRI every time.
            const auto project = project_index_segments(iri).value();
            // The second version has a `+` and a space, which makes the escaping visible; the
            // third must be refused by both calls with the same message.
            for (const std::string version : {"1.0.0", "1.2.0-beta.1+b 7", "../x"}) {
                SCOPED_TRACE(std::string(text) + " " + iri + " " + version);
                const auto together = index_version_file_urls(location, project, version);
                const auto alone = [&](std::string_view name) {
                    return index_version_file_url(location, iri, version, name);
                };
                // The one-file call serves as the reference: where it refuses, there are no URLs
                // to compare, so the messages are compared and the loop moves on.
                if (!alone(kKparName)) {
                    ASSERT_FALSE(together.has_value());
                    EXPECT_EQ(together.error().message(), alone(kKparName).error().message());
                    continue;
                }
                ASSERT_TRUE(together.has_value()) << together.error().message();
                EXPECT_EQ(together->kpar.href(), alone(kKparName)->href());
                EXPECT_EQ(together->info.href(), alone(kProjectInfoName)->href());
                EXPECT_EQ(together->meta.href(), alone(kProjectMetaName)->href());
            }
        }
    }
}

} // namespace
} // namespace bundra::index
