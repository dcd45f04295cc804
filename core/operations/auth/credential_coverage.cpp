/*
 * Works out which stored and environment credentials cover the default index and, for stored ones,
 * which environment patterns match their key and how long they have left. The default index is
 * reduced once to the URL prefix that credential patterns are built from, and that prefix is
 * tested against the globs. The matchers for the environment patterns are compiled once and shared
 * by all stored records. They own copies of the names, so the environment list can be moved into
 * the result at the end.
 */
#include "core/operations/auth/credential_coverage.hpp"

#include "core/auth/glob_set.hpp"
#include "core/index/index_location.hpp"
#include "core/operations/auth/index_credential_key.hpp"

namespace bundra::operations {
namespace {

struct EnvCredentialMatcher {
    std::string name;
    auth::GlobSet glob;
};

// Builds a set of a single glob, so that one bad pattern drops out alone and does not spoil the
// others in its list.
std::optional<auth::GlobSet> compile_one(const std::string& glob) {
    auto set = auth::GlobSet::build(std::span(&glob, 1));
    if (!set) return std::nullopt;
    return std::move(*set);
}

// The credentials whose pattern compiles, in list order.
std::vector<EnvCredentialMatcher> env_credential_matchers(const std::vector<EnvCredentialSummary>& env) {
    std::vector<EnvCredentialMatcher> matchers;
    for (const EnvCredentialSummary& credential : env) {
        if (auto glob = compile_one(credential.pattern)) matchers.push_back({credential.name, std::move(*glob)});
    }
    return matchers;
}

// An unset default index and one that does not parse both give no key, and then no glob can match
// it.
std::optional<std::string> default_index_key(const std::optional<std::string>& default_index) {
    if (!default_index) return std::nullopt;
    auto location = index::parse_index_location(*default_index);
    if (!location) return std::nullopt;
    return credential_url_prefix(*location);
}

// Matches against the record's key, the canonical index text, and not against its globs. The names
// keep the order of the environment list.
std::vector<std::string> overriding_names(const std::vector<EnvCredentialMatcher>& matchers, const std::string& key) {
    std::vector<std::string> names;
    for (const EnvCredentialMatcher& matcher : matchers) {
        if (!matcher.glob.matches(key).empty()) names.push_back(matcher.name);
    }
    return names;
}

void set_expiry(StoredCredentialStatus& status, platform::time::Instant now) {
    if (!status.expires_at) return;
    const platform::time::Instant expiry = *status.expires_at;
    // Nanoseconds are counted in 128 bits because 64 bits hold only about 292 years of them, which
    // a far-off expiry could exceed.
    constexpr __int128 kNanosPerDay = static_cast<__int128>(86400) * 1'000'000'000;
    const __int128 left = static_cast<__int128>(expiry.seconds - now.seconds) * 1'000'000'000 +
                          (static_cast<std::int64_t>(expiry.nanoseconds) - now.nanoseconds);
    // 36 hours ahead gives 1 and 36 hours ago gives -1. Anything less than a day away on either
    // side gives 0, so `expired` is needed to tell the two apart.
    status.days_left = static_cast<std::int64_t>(left / kNanosPerDay); // truncated toward zero
    // The comparison is strict: a credential whose expiry equals `now` is not yet expired.
    status.expired = expiry < now;
}

StoredCredentialStatus status_of(auth::CredentialRecord record, const std::vector<EnvCredentialMatcher>& matchers,
                                 platform::time::Instant now, const std::optional<std::string>& default_index,
                                 const std::optional<std::string>& default_key) {
    // The key and globs are read for the override and coverage tests first and moved out of the
    // record only afterwards; moving them earlier would make those tests see emptied values.
    StoredCredentialStatus status;
    status.expires_at = record.expires_at;
    status.overridden_by = overriding_names(matchers, record.key);
    set_expiry(status, now);
    // The literal comparison still finds a record whose key equals the default index text when
    // that text yields no prefix or the globs miss it.
    status.covers_default_index =
        (default_index && *default_index == record.key) || url_globs_match(default_key, record.globs);
    status.key = std::move(record.key);
    status.globs = std::move(record.globs);
    status.validated = std::move(record.validated);
    status.subject = std::move(record.subject);
    status.token_prefix = std::move(record.token_prefix);
    return status;
}

} // namespace

bool url_globs_match(const std::optional<std::string>& url, const std::vector<std::string>& globs) {
    if (!url) return false;
    // Globs are compiled one at a time and the search stops at the first match; a missing URL or
    // an empty list gives false.
    for (const std::string& glob : globs) {
        auto compiled = compile_one(glob);
        if (compiled && !compiled->matches(*url).empty()) return true;
    }
    return false;
}

CredentialCoverage credentials_covering_url(std::vector<auth::CredentialRecord> records,
                                            std::vector<EnvCredentialSummary> env, platform::time::Instant now,
                                            const std::optional<std::string>& default_index) {
    const std::optional<std::string> default_key = default_index_key(default_index);
    for (EnvCredentialSummary& credential : env)
        credential.covers_default_index = url_globs_match(default_key, {credential.pattern});
    const std::vector<EnvCredentialMatcher> matchers = env_credential_matchers(env);
    CredentialCoverage coverage;
    for (auth::CredentialRecord& record : records)
        coverage.stored.push_back(status_of(std::move(record), matchers, now, default_index, default_key));
    coverage.env = std::move(env);
    return coverage;
}

} // namespace bundra::operations
