/*
 * Sends a request without credentials first, then repeats it with the credentials that the
 * policy's attempts offer, until no attempt is left. `AuthAttempts` chooses the next attempt from
 * each status and says which response is the answer; the loop here sends, holds at most one
 * earlier response and logs. Each repeat uses a new builder from the factory. The warning about an
 * expired stored credential follows a client error to that credential.
 */
#include "core/auth/send_with_auth.hpp"

#include "core/auth/auth_attempts.hpp"
#include "core/auth/log_targets.hpp"
#include "platform/log/logger.hpp"
#include "platform/time/instant.hpp"
#include "platform/url/redact.hpp"

namespace bundra::auth {

namespace {

void warn_many_globs(const CredentialMatch<HttpCredential>& match, const std::string& url) {
    std::string globs;
    for (const auto& candidate : match.many)
        globs += "\n" + candidate.pattern;
    platform::log::warn(log_targets::auth, "URL {} matches multiple authentication URL globs: {}",
                        platform::url::redact_url_userinfo(url), globs);
}

void log_stored_phase(const AuthAttempts& attempts, const std::string& url) {
    const std::string shown_url = platform::url::redact_url_userinfo(url);
    // One candidate is the ordinary case and logs at debug level; several make the choice
    // ambiguous, which deserves a warning.
    if (attempts.stored_candidates().size() == 1)
        platform::log::debug(log_targets::auth, "stored credential matches `{}`; retrying with forced bearer auth",
                             shown_url);
    else
        platform::log::warn(log_targets::auth, "URL {} matches multiple stored credentials; trying each in order",
                            shown_url);
}

// Sends one attempt with a fresh builder; `previous` is the status the attempt before it got.
SendResult send_attempt(const AuthAttempt& attempt, RequestBuilder builder, const AuthAttempts& attempts,
                        int previous) {
    if (attempt.glob != nullptr) {
        log_trying_lower(previous);
        return send_credential(std::move(builder), *attempt.glob);
    }
    if (attempt.stored != nullptr) {
        // Comparing with the first candidate logs the phase once, not for each credential. The URL
        // must be read before the builder is moved away.
        if (attempt.stored == attempts.stored_candidates().front()) log_stored_phase(attempts, builder.url());
        return send_bearer_auth(std::move(builder), attempt.stored->secret);
    }
    return send_no_auth(builder);
}

} // namespace

// Picks the credential in the same order as `send_attempt`, but without its logging.
std::expected<platform::http::Request, platform::http::HttpError> attempt_request(const AuthAttempt& attempt,
                                                                                  RequestBuilder builder) {
    if (attempt.glob != nullptr) return credential_request(std::move(builder), *attempt.glob);
    if (attempt.stored != nullptr) return bearer_request(std::move(builder), attempt.stored->secret);
    return std::move(builder).build();
}

SendResult send_with_auth(const AuthPolicy& policy, const platform::http::Client& client,
                          const RequestFactory& factory) {
    const RequestBuilder first = factory(client);
    // A request that cannot be built ends here, before any credential is matched or anything is
    // sent.
    if (const auto& fault = first.fault()) return std::unexpected(*fault);

    AuthAttempts attempts(policy, first.url());
    if (attempts.glob_match().kind == CredentialMatch<HttpCredential>::Kind::Many)
        warn_many_globs(attempts.glob_match(), first.url());
    // The response that may yet be the request's; every other one is dropped unread once the next
    // attempt is known.
    std::optional<platform::http::Response> held;
    SendResult sent = send_no_auth(first);
    // `at` numbers the responses: 0 is the anonymous one, 1 the first attempt with a credential,
    // and so on.
    for (std::size_t at = 0;; ++at) {
        // A client error ends the request at once, even when an earlier response is held.
        if (!sent) return sent;
        const int status = sent->status;
        const std::optional<AuthAttempt> attempt = attempts.after(status);
        if (!attempt) {
            // With no attempt left, the answer is either the latest response or the held one. If
            // `answer()` is 0 while `at` is 2, the anonymous response is returned, which `held`
            // must still contain.
            if (attempts.answer() == at) return sent;
            return std::move(*held);
        }
        // This must come before the next send, which overwrites `sent`.
        if (attempts.held() == at) held = std::move(*sent);
        sent = send_attempt(*attempt, factory(client), attempts, status);
        if (sent && attempt->stored != nullptr && is_client_error(sent->status))
            warn_if_stored_credential_expired(*attempt->stored);
    }
}

void warn_if_stored_credential_expired(const StoredCredential& credential) {
    if (!credential.expires_at) return;
    // The expiry is tested before the flag is touched, so a rejection before the expiry does not
    // use up the single warning.
    if (!(*credential.expires_at < platform::time::Instant::now())) return;
    // `exchange` returns the old value: the first caller gets false and warns, later ones get true
    // and leave.
    if (credential.expiry_warned->exchange(true)) return;
    platform::log::warn(log_targets::auth,
                        "credential for `{}` may be expired or revoked;\nre-authenticate to store a fresh credential",
                        credential.key);
}

} // namespace bundra::auth
