/*
 * Checks how stored credentials and environment patterns are reported for a given moment and
 * default index. Each test passes records, environment summaries, a fixed time and an optional
 * default index to credentials_covering_url, then reads the entries by position, as the results
 * keep the order of the input. The last test exercises the glob matching on its own.
 */
#include "core/operations/auth/credential_coverage.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

using platform::time::Instant;

// A fixed moment keeps the day counts independent of the real clock.
const Instant kNow{2'000'000'000, 500};

auth::CredentialRecord record(std::string key, std::vector<std::string> globs, std::optional<Instant> expires_at = {}) {
    auth::CredentialRecord r;
    r.key = std::move(key);
    r.globs = std::move(globs);
    r.secret = "never-shown";
    r.expires_at = expires_at;
    return r;
}

TEST(CredentialCoverage, DaysLeftAndExpiry) {
    struct Case {
        std::int64_t offset_seconds;
        std::int64_t days_left;
        bool expired;
    };
    // Days are cut toward zero: 36 hours are 1.5 days and give 1, and 36 hours ago gives -1, not
    // -2. Since 0 days can mean later today, `expired` is a separate flag. An expiry exactly at
    // the current moment does not yet count as expired.
    const Case cases[] = {{36 * 3600, 1, false}, {-36 * 3600, -1, true}, {600, 0, false}, {0, 0, false}};
    for (const Case& c : cases) {
        const Instant expiry{kNow.seconds + c.offset_seconds, kNow.nanoseconds};
        const auto coverage = credentials_covering_url({record("https://h/", {}, expiry)}, {}, kNow, std::nullopt);
        ASSERT_EQ(coverage.stored.size(), 1u);
        EXPECT_EQ(coverage.stored[0].days_left, c.days_left) << c.offset_seconds;
        EXPECT_EQ(coverage.stored[0].expired, c.expired) << c.offset_seconds;
    }
    // A record without an expiry has no day count, which must stay distinct from 0 days left.
    const auto never = credentials_covering_url({record("https://h/", {})}, {}, kNow, std::nullopt);
    EXPECT_EQ(never.stored[0].days_left, std::nullopt);
    EXPECT_FALSE(never.stored[0].expired);
}

TEST(CredentialCoverage, EnvironmentPatternsOverrideStoredKeys) {
    const std::vector<EnvCredentialSummary> env = {{"BUNDRA_CRED_DEEP", "https://h/**"},
                                                   {"BUNDRA_CRED_FLAT", "https://h/*"},
                                                   {"BUNDRA_CRED_BAD", "https://h/[x"},
                                                   {"BUNDRA_CRED_DEEP", "https://h/**"}};
    const auto coverage =
        credentials_covering_url({record("https://h/a/b/", {}), record("https://h/a", {})}, env, kNow, std::nullopt);
    // A name listed twice in the environment is reported twice, in input order; duplicates are not
    // merged.
    EXPECT_EQ(coverage.stored[0].overridden_by, (std::vector<std::string>{"BUNDRA_CRED_DEEP", "BUNDRA_CRED_DEEP"}));
    EXPECT_EQ(coverage.stored[1].overridden_by,
              (std::vector<std::string>{"BUNDRA_CRED_DEEP", "BUNDRA_CRED_FLAT", "BUNDRA_CRED_DEEP"}));
}

TEST(CredentialCoverage, DefaultIndexByKeyTextOrByUrlPrefix) {
    const std::string templated = "https://h/files/{path}/raw";
    const std::vector<auth::CredentialRecord> records = {record(templated, {}),
                                                   record("https://h/files/x", {"https://h/files/**"}),
                                                   record("https://other/", {"https://other/**"})};
    const std::vector<EnvCredentialSummary> env = {{"BUNDRA_CRED_A", "https://h/files/**"},
                                                   {"BUNDRA_CRED_B", "https://h/files/*/raw"}};
    const auto coverage = credentials_covering_url(records, env, kNow, templated);
    EXPECT_TRUE(coverage.stored[0].covers_default_index); // the same text
    EXPECT_TRUE(coverage.stored[1].covers_default_index); // its glob covers the prefix https://h/files/
    EXPECT_FALSE(coverage.stored[2].covers_default_index);
    EXPECT_TRUE(coverage.env[0].covers_default_index);
    EXPECT_FALSE(coverage.env[1].covers_default_index);

    // A default index that is no URL can still be covered by a record whose key is the same text.
    const auto unparsable = credentials_covering_url({record("not a url", {"**"})}, env, kNow, "not a url");
    EXPECT_TRUE(unparsable.stored[0].covers_default_index);
    EXPECT_FALSE(unparsable.env[0].covers_default_index);
}

TEST(UrlGlobsMatch, InvalidGlobsAndAbsentUrlsNeverMatch) {
    // One malformed glob does not spoil the list: the valid one next to it still matches.
    EXPECT_TRUE(url_globs_match("https://h/x", {"https://h/[", "https://h/*"}));
    EXPECT_FALSE(url_globs_match("https://h/x", {}));
    // Without a URL even `**` must not match.
    EXPECT_FALSE(url_globs_match(std::nullopt, {"**"}));
}

} // namespace
} // namespace bundra::operations
