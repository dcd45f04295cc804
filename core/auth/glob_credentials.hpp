#pragma once

#include "core/auth/glob_error.hpp"
#include "core/auth/glob_set.hpp"
#include "core/auth/http_credential.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::auth {

// The uncompiled (glob, credential) pairs of a policy being made; entry i of both lists belong
// together.
struct GlobCredentialList {
    std::vector<std::string> patterns;
    std::vector<HttpCredential> credentials;
};

// Credentials keyed by URL globs, compiled into one set (glob i of `set` is `patterns[i]`).
// Immutable once built; `credentials` has one entry per pattern.
template <class T>
struct GlobCredentials {
    std::vector<std::string> patterns;
    std::vector<T> credentials;
    GlobSet set;
};

template <class T>
struct GlobMatch {
    std::string pattern;
    const T* credential;
};

// What one URL matched; the references borrow from the GlobCredentials.
template <class T>
struct CredentialMatch {
    enum class Kind { None, One, Many };
    Kind kind = Kind::None;
    const T* one = nullptr;
    // Many: one entry per matching glob, in ascending glob order.
    std::vector<GlobMatch<T>> many;
};

void auth_policy_push(GlobCredentialList& list, std::string_view glob, HttpCredential credential);
void auth_policy_push_basic(GlobCredentialList& list, std::string_view glob, std::string_view username,
                            std::string_view password);
void auth_policy_push_bearer(GlobCredentialList& list, std::string_view glob, std::string_view token,
                             std::string_view label);

// Compiles every pattern of the list; the first invalid one (in list order) is the error.
std::expected<GlobCredentials<HttpCredential>, GlobError> build_url_glob_set(GlobCredentialList list);
// The bearer credentials of `credentials` with their patterns, compiled again.
std::expected<GlobCredentials<BearerCredential>, GlobError>
build_glob_credentials(const GlobCredentials<HttpCredential>& credentials);

// The indices of the globs of `set` that match the whole of `url`, ascending.
std::vector<std::size_t> url_glob_is_match(const GlobSet& set, std::string_view url);

// Matches the complete URL text against every glob of the map at once.
template <class T>
CredentialMatch<T> match_glob_credentials(const GlobCredentials<T>& map, std::string_view url) {
    const std::vector<std::size_t> indices = url_glob_is_match(map.set, url);
    CredentialMatch<T> match;
    if (indices.size() == 1) {
        match.kind = CredentialMatch<T>::Kind::One;
        match.one = &map.credentials[indices.front()];
    } else if (indices.size() > 1) {
        match.kind = CredentialMatch<T>::Kind::Many;
        for (const std::size_t i : indices)
            match.many.push_back(GlobMatch<T>{map.patterns[i], &map.credentials[i]});
    }
    return match;
}

// The matching of URL-glob credentials (or their bearer-only view)...
template <class T>
CredentialMatch<T> match_env_credentials(const GlobCredentials<T>& map, std::string_view url) {
    return match_glob_credentials(map, url);
}

// ...and of stored credentials: one operation under the names its callers use.
template <class T>
CredentialMatch<T> match_stored_credentials(const GlobCredentials<T>& map, std::string_view url) {
    return match_glob_credentials(map, url);
}

} // namespace bundra::auth
