#pragma once

#include "core/auth/credential_store.hpp"
#include "core/auth/glob_credentials.hpp"
#include "core/auth/http_credential.hpp"
#include "core/auth/stored_credential_cell.hpp"

#include <memory>

namespace bundra::auth {

// The authentication policy of one top-level operation (a command-line run, one Python call):
// its URL-glob credentials and, optionally, the credential store behind them. Made once, shared
// by every HTTP access of the operation, never changed except for the stored credentials,
// which are read at most once, when a request first needs them.
class AuthPolicy {
public:
    explicit AuthPolicy(GlobCredentials<HttpCredential> url_credentials = {},
                        std::shared_ptr<const CredentialStore> store = nullptr)
        : url_credentials_(std::move(url_credentials)), store_(std::move(store)) {}
    // A policy whose stored credentials were read already: it never reads a store.
    AuthPolicy(GlobCredentials<HttpCredential> url_credentials, StoredCredentialMatchers stored)
        : url_credentials_(std::move(url_credentials)), stored_(std::move(stored)) {}
    AuthPolicy(const AuthPolicy&) = delete;
    AuthPolicy& operator=(const AuthPolicy&) = delete;

    const GlobCredentials<HttpCredential>& url_credentials() const { return url_credentials_; }
    const std::shared_ptr<const CredentialStore>& store() const { return store_; }
    // The stored-credential matchers, read on first call.
    const StoredCredentialMatchers& stored_credentials() const {
        return read_credential_store_blocking(store_, stored_);
    }

    // The stored-credential matchers if they were read already, without reading them.
    const StoredCredentialMatchers* stored_credentials_if_read() const { return stored_.if_read(); }

private:
    GlobCredentials<HttpCredential> url_credentials_;
    std::shared_ptr<const CredentialStore> store_;
    mutable StoredCredentialCell stored_;
};

using SharedAuthPolicy = std::shared_ptr<const AuthPolicy>;

} // namespace bundra::auth
