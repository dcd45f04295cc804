/*
 * Decides from each status what the next attempt of a request carries and which response finally
 * counts. The caller sends `first()`, passes each status to `after` until it gives none, then
 * reads `answer`. The URL-glob phase hands over to the stored phase through `after_globs`, and
 * `done` closes either one. The policy is held by reference and must outlive this object.
 */
#include "core/auth/auth_attempts.hpp"

#include "core/auth/single_credential_send.hpp"

#include <algorithm>

namespace bundra::auth {

namespace {

// One candidate per distinct secret, in blob order.
std::vector<const StoredCredential*> distinct_secrets(const CredentialMatch<StoredCredential>& match) {
    if (match.kind == CredentialMatch<StoredCredential>::Kind::One) return {match.one};
    std::vector<const StoredCredential*> kept;
    for (const auto& entry : match.many) {
        // Entries with the same secret would only repeat the same bearer token, so the first one
        // stands for them: secrets a, b, a leave two candidates.
        const bool seen = std::any_of(kept.begin(), kept.end(),
                                      [&](const StoredCredential* k) { return k->secret == entry.credential->secret; });
        if (!seen) kept.push_back(entry.credential);
    }
    return kept;
}

// 429 limits the request rate and does not judge the credentials, so it neither releases a glob
// credential nor leads to the stored ones.
bool refused(int status) { return is_client_error(status) && status != 429; }

} // namespace

// `globs_` is matched against the member `url_`, as the parameter has been moved from; `url_` must
// therefore stay declared before `globs_`.
AuthAttempts::AuthAttempts(const AuthPolicy& policy, std::string url)
    : policy_(policy), url_(std::move(url)), globs_(match_env_credentials(policy.url_credentials(), url_)) {}

std::size_t AuthAttempts::glob_candidates() const {
    switch (globs_.kind) {
    case CredentialMatch<HttpCredential>::Kind::None: return 0;
    case CredentialMatch<HttpCredential>::Kind::One: return 1;
    case CredentialMatch<HttpCredential>::Kind::Many: return globs_.many.size();
    }
    return 0;
}

const HttpCredential* AuthAttempts::glob_candidate(std::size_t i) const {
    if (globs_.kind == CredentialMatch<HttpCredential>::Kind::One) return globs_.one;
    if (globs_.kind == CredentialMatch<HttpCredential>::Kind::Many) return globs_.many[i].credential;
    return nullptr;
}

std::optional<AuthAttempt> AuthAttempts::done(std::size_t at) {
    phase_ = Phase::Done;
    answer_ = at;
    return std::nullopt;
}

std::optional<AuthAttempt> AuthAttempts::after(int status) {
    const std::size_t at = attempt_++;
    switch (phase_) {
    case Phase::Done: return std::nullopt;
    case Phase::Globs: {
        // A candidate's credential follows only its own anonymous attempt refused with a client error.
        if (!credential_sent_ && candidate_ < glob_candidates() && refused(status)) {
            credential_sent_ = true;
            return AuthAttempt{.glob = glob_candidate(candidate_)};
        }
        // With no candidate or just one there is no other to try, so the latest response decides
        // whether the stored phase follows.
        if (globs_.kind != CredentialMatch<HttpCredential>::Kind::Many) return after_globs(at, status);
        if (!is_client_error(status)) return done(at);
        // The first candidate's response stands for the whole phase. With two candidates and 401
        // throughout, attempts 0 and 2 are anonymous, 1 and 3 carry credentials, and attempt 1 is
        // held.
        if (candidate_ == 0) {
            held_ = at;
            held_status_ = status;
        }
        if (++candidate_ < globs_.many.size()) {
            credential_sent_ = false;
            return AuthAttempt{};
        }
        // The held status decides here, not the latest one: a held 429 ends the request even if
        // the last candidate got 401.
        return after_globs(*held_, held_status_);
    }
    case Phase::Stored:
        if (!is_client_error(status)) return done(at);
        // Replaces whatever the glob phase held: if all stored candidates fail, the first one's
        // response is the answer.
        if (candidate_ == 0) held_ = at;
        if (++candidate_ < stored_.size()) return AuthAttempt{.stored = stored_[candidate_]};
        return done(*held_);
    }
    return std::nullopt;
}

std::optional<AuthAttempt> AuthAttempts::after_globs(std::size_t at, int status) {
    if (!refused(status)) return done(at);
    // This call may read the credential store for the first time, so it must stay behind the
    // status check above.
    const auto match = match_stored_credentials(policy_.stored_credentials(), url_);
    if (match.kind == CredentialMatch<StoredCredential>::Kind::None) return done(at);
    stored_ = distinct_secrets(match);
    phase_ = Phase::Stored;
    candidate_ = 0;
    return AuthAttempt{.stored = stored_.front()};
}

} // namespace bundra::auth
