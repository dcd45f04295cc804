/*
 * Checks how an index location becomes a credential key, a URL prefix and the glob patterns that
 * decide where a token applies. credential_key_for_index_url yields key and prefix or refuses the
 * location, and credential_pattern_for_index turns the prefix, with any discovered endpoints, into
 * patterns. The last test compiles such patterns into a GlobSet to prove that they match real
 * URLs.
 */
#include "core/auth/glob_set.hpp"
#include "core/operations/auth/index_credential_key.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using index::ResolvedIndexEndpoints;

TEST(IndexCredentialKey, KeysPrefixesAndPatternsOfLocations) {
    struct Case {
        std::string text, key, prefix, pattern;
    };
    // Plain locations are normalised: the host is lowered, port 80 is dropped for http and a final
    // slash is added. The query stays in the key but not in the prefix. Templates keep their text
    // as key, and their prefix ends at the last slash before the placeholder, so `get?file={path}`
    // falls back to the host root. In the last row each glob character is put in brackets, `?`
    // becoming `[?]`, so that it matches only itself.
    const Case cases[] = {
        {"http://HOST:80/", "http://host/", "http://host/", "http://host/**"},
        {"https://host/index", "https://host/index/", "https://host/index/", "https://host/index/**"},
        {"https://host/a/b?x=1", "https://host/a/b/?x=1", "https://host/a/b/", "https://host/a/b/**"},
        {"https://host/api/v4/projects/7/repository/files/{path}/raw?ref=main",
         "https://host/api/v4/projects/7/repository/files/{path}/raw?ref=main",
         "https://host/api/v4/projects/7/repository/files/", "https://host/api/v4/projects/7/repository/files/**"},
        {"https://host/get?file={path}", "https://host/get?file={path}", "https://host/", "https://host/**"},
        // The prefix is cut inside the query, where metacharacters survive serialisation.
        {"https://host/x?q=[*]/{path_raw}", "https://host/x?q=[*]/{path_raw}", "https://host/x?q=[*]/",
         "https://host/x[?]q=[[][*][]]/**"},
    };
    for (const Case& c : cases) {
        auto key = credential_key_for_index_url(c.text);
        ASSERT_TRUE(key.has_value()) << c.text << ": " << key.error().message();
        EXPECT_EQ(key->key, c.key) << c.text;
        EXPECT_EQ(key->url_prefix, c.prefix) << c.text;
        // Without discovered endpoints the prefix alone must give exactly one pattern.
        EXPECT_EQ(credential_pattern_for_index(key->url_prefix, std::nullopt), std::vector<std::string>{c.pattern})
            << c.text;
    }
}

TEST(IndexCredentialKey, LocationsThatCannotHoldACredential) {
    auto file = credential_key_for_index_url("file:///srv/index");
    ASSERT_FALSE(file.has_value());
    // A location with another scheme has an error kind of its own, distinct from a text that is no
    // absolute URL.
    ASSERT_TRUE(std::holds_alternative<auth::AuthError::NotHttpIndex>(file.error().variant()));
    EXPECT_EQ(file.error().message(),
              "`file:///srv/index`: not an HTTP(S) index; nothing to authenticate to\n(use an https:// index URL)");

    auto relative = credential_key_for_index_url("index/here");
    ASSERT_FALSE(relative.has_value());
    EXPECT_EQ(relative.error().message(), "invalid index URL for credential storage: index URL `index/here` is "
                                          "relative;\nindex locations must be absolute HTTP(S) URLs");
}

// Builds a discovery result from texts. Both must parse, as the results are unwrapped at once; an
// absent `api` leaves api_root empty.
ResolvedIndexEndpoints endpoints(const std::string& root, const std::optional<std::string>& api) {
    ResolvedIndexEndpoints resolved{index::parse_index_location(root).value(), std::nullopt};
    if (api) resolved.api_root = platform::url::Url::parse(*api).value();
    return resolved;
}

TEST(IndexCredentialKey, DiscoveredRootsAreCoveredOnce) {
    struct Case {
        std::string prefix;
        ResolvedIndexEndpoints discovered;
        std::vector<std::string> patterns;
    };
    const Case cases[] = {
        {"https://host/", endpoints("https://host/", std::nullopt), {"https://host/**"}},
        {"https://host/", endpoints("https://host/sub/", std::nullopt), {"https://host/**"}},
        {"https://host/sub/",
         endpoints("https://host/", "https://api.host/v2/?x=1"),
         {"https://host/**", "https://api.host/v2/**"}},
        {"https://host/",
         endpoints("https://cdn.host/files/{path}", "https://host/api/"),
         {"https://host/**", "https://cdn.host/files/**"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(credential_pattern_for_index(c.prefix, c.discovered), c.patterns) << c.prefix;
}

// An API root without a final `/` is cut after its last `/`, as a template prefix is, so the
// stored pattern compiles and covers the root and everything below it.
TEST(IndexCredentialKey, ApiRootWithoutFinalSlashGivesACompilingPattern) {
    struct Case {
        std::string api_root;
        std::string pattern;
    };
    const Case cases[] = {
        {"https://api.host/v2", "https://api.host/**"},
        {"https://api.host/a/v2?x=1", "https://api.host/a/**"},
        {"https://api.host", "https://api.host/**"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.api_root);
        const auto patterns = credential_pattern_for_index("https://host/", endpoints("https://host/", c.api_root));
        ASSERT_EQ(patterns, (std::vector<std::string>{"https://host/**", c.pattern}));
        auto set = auth::GlobSet::build(patterns);
        ASSERT_TRUE(set) << set.error().message();
        // Without a `?`, find gives npos and substr keeps the whole text.
        const std::string root = c.api_root.substr(0, c.api_root.find('?'));
        // matches returns the positions of the matching patterns. Position 1 is the API pattern;
        // the index pattern at 0 must not match, as it names another host.
        EXPECT_EQ(set->matches(root + "/v1/upload"), (std::vector<std::size_t>{1}));
    }
}

} // namespace
} // namespace bundra::operations
