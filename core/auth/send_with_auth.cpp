#include "core/auth/send_with_auth.hpp"

#include "core/auth/log_targets.hpp"
#include "platform/log/logger.hpp"
#include "platform/time/instant.hpp"
#include "platform/url/redact.hpp"

#include <algorithm>

namespace bundra::auth {

namespace {

bool ends_phase(const SendResult& result) { return !result || !is_client_error(result->status); }

// Several URL globs match: each candidate in glob order until one is not refused; when all
// are, the first candidate's response stands.
SendResult send_glob_candidates(const CredentialMatch<HttpCredential>& match, const platform::http::Client& client,
                                const RequestBuilder& first, const RequestFactory& factory) {
    const std::string shown_url = platform::url::redact_url_userinfo(first.url());
    std::string globs;
    for (const auto& candidate : match.many)
        globs += "\n" + candidate.pattern;
    platform::log::warn(log_targets::auth, "URL {} matches multiple authentication URL globs: {}", shown_url, globs);
    SendResult held = send_basic_auth_with_fallback(*match.many.front().credential, client, first, factory);
    if (ends_phase(held)) return held;
    for (std::size_t i = 1; i < match.many.size(); ++i) {
        SendResult next = send_basic_auth_with_fallback(*match.many[i].credential, client, factory(client), factory);
        if (ends_phase(next)) return next;
    }
    return held;
}

SendResult send_url_glob_phase(const AuthPolicy& policy, const platform::http::Client& client,
                               const RequestBuilder& first, const RequestFactory& factory) {
    const auto match = match_env_credentials(policy.url_credentials(), first.url());
    switch (match.kind) {
    case CredentialMatch<HttpCredential>::Kind::None: return send_no_auth(first);
    case CredentialMatch<HttpCredential>::Kind::One:
        return send_basic_auth_with_fallback(*match.one, client, first, factory);
    case CredentialMatch<HttpCredential>::Kind::Many:
        return send_glob_candidates(match, client, first, factory);
    }
    return send_no_auth(first);
}

// One candidate per distinct secret, in blob order.
std::vector<const StoredCredential*> distinct_secrets(const CredentialMatch<StoredCredential>& match) {
    if (match.kind == CredentialMatch<StoredCredential>::Kind::One) return {match.one};
    std::vector<const StoredCredential*> kept;
    for (const auto& entry : match.many) {
        const bool seen = std::any_of(kept.begin(), kept.end(),
                                      [&](const StoredCredential* k) { return k->secret == entry.credential->secret; });
        if (!seen) kept.push_back(entry.credential);
    }
    return kept;
}

SendResult send_stored_phase(const std::vector<const StoredCredential*>& candidates,
                             const platform::http::Client& client, const RequestFactory& factory) {
    SendResult first = send_bearer_auth(factory(client), candidates.front()->secret);
    if (ends_phase(first)) return first;
    warn_if_stored_credential_expired(*candidates.front());
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        SendResult next = send_bearer_auth(factory(client), candidates[i]->secret);
        if (ends_phase(next)) return next;
        warn_if_stored_credential_expired(*candidates[i]);
    }
    return first;
}

} // namespace

SendResult send_with_auth(const AuthPolicy& policy, const platform::http::Client& client,
                          const RequestFactory& factory) {
    const RequestBuilder first = factory(client);
    if (const auto& fault = first.fault()) return std::unexpected(*fault);

    SendResult phase = send_url_glob_phase(policy, client, first, factory);
    if (!phase || !is_client_error(phase->status) || phase->status == 429) return phase;

    const auto match = match_stored_credentials(policy.stored_credentials(), first.url());
    if (match.kind == CredentialMatch<StoredCredential>::Kind::None) return phase;
    const auto candidates = distinct_secrets(match);
    const std::string shown_url = platform::url::redact_url_userinfo(first.url());
    if (candidates.size() == 1)
        platform::log::debug(log_targets::auth, "stored credential matches `{}`; retrying with forced bearer auth",
                             shown_url);
    else
        platform::log::warn(log_targets::auth, "URL {} matches multiple stored credentials; trying each in order",
                            shown_url);
    return send_stored_phase(candidates, client, factory);
}

void warn_if_stored_credential_expired(const StoredCredential& credential) {
    if (!credential.expires_at) return;
    if (!(*credential.expires_at < platform::time::Instant::now())) return;
    if (credential.expiry_warned->exchange(true)) return;
    platform::log::warn(log_targets::auth,
                        "credential for `{}` may be expired or revoked;\nre-authenticate to store a fresh credential",
                        credential.key);
}

} // namespace bundra::auth
