#pragma once

#include "core/auth/auth_policy.hpp"
#include "core/auth/glob_credentials.hpp"
#include "core/auth/http_credential.hpp"
#include "core/auth/stored_credentials.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace bundra::auth {

// One attempt of a request: without credentials, with a URL-glob credential, or with a stored
// credential as a forced bearer token. The credentials borrow from the policy.
struct AuthAttempt {
    const HttpCredential* glob = nullptr;
    const StoredCredential* stored = nullptr;
};

// The attempts of one request under a policy, each decided from the status the one before it got:
// URL-glob candidates (each held back until an anonymous attempt is refused), then, after a client
// error other than 429, the stored credentials. `send_with_auth` walks it while sending; a request
// made ahead walks it as its answers come in, so both send the same requests in the same order.
// The stored credentials are read only when an answer leads to them.
class AuthAttempts {
public:
    AuthAttempts(const AuthPolicy& policy, std::string url);

    // The first attempt always goes without credentials.
    AuthAttempt first() const { return {}; }
    // The attempt that follows one answered with `status`; none when the request is through.
    std::optional<AuthAttempt> after(int status);
    // Once `after` gave none: which attempt's response is the request's (counted from 0).
    std::size_t answer() const { return answer_; }
    // An earlier response that may still be the request's: the first URL-glob candidate's, or
    // the first stored candidate's. Others can be dropped as soon as the next attempt is known.
    std::optional<std::size_t> held() const { return held_; }

    const CredentialMatch<HttpCredential>& glob_match() const { return globs_; }
    // The distinct stored secrets tried, in blob order; empty before the stored phase.
    const std::vector<const StoredCredential*>& stored_candidates() const { return stored_; }

private:
    enum class Phase { Globs, Stored, Done };
    const HttpCredential* glob_candidate(std::size_t i) const;
    std::size_t glob_candidates() const;
    // The URL-glob phase ended with the response of attempt `at`, which got `status`.
    std::optional<AuthAttempt> after_globs(std::size_t at, int status);
    std::optional<AuthAttempt> done(std::size_t at);

    const AuthPolicy& policy_;
    std::string url_;
    CredentialMatch<HttpCredential> globs_;
    std::vector<const StoredCredential*> stored_;
    Phase phase_ = Phase::Globs;
    std::size_t attempt_ = 0;      // the attempt whose status comes next
    std::size_t candidate_ = 0;    // within the phase
    bool credential_sent_ = false; // the current URL-glob candidate's credential went already
    int held_status_ = 0;
    std::optional<std::size_t> held_;
    std::size_t answer_ = 0;
};

} // namespace bundra::auth
