/*
 * Collects URL globs with their credentials and compiles them into sets that can be matched in one
 * pass. Pairs are pushed onto two parallel lists, which are then compiled together; a bearer-only
 * view can be derived from the result. Matching yields indices, so the position of a glob in the
 * set must equal its position in both lists.
 */
#include "core/auth/glob_credentials.hpp"

namespace bundra::auth {

// The two lists grow together here, which keeps index i paired. A repeated glob is not merged but
// gets its own entry.
void auth_policy_push(GlobCredentialList& list, std::string_view glob, HttpCredential credential) {
    list.patterns.emplace_back(glob);
    list.credentials.push_back(std::move(credential));
}

void auth_policy_push_basic(GlobCredentialList& list, std::string_view glob, std::string_view username,
                            std::string_view password) {
    auth_policy_push(list, glob, HttpCredential::basic(std::string(username), std::string(password)));
}

void auth_policy_push_bearer(GlobCredentialList& list, std::string_view glob, std::string_view token,
                             std::string_view label) {
    auth_policy_push(list, glob, HttpCredential::bearer(std::string(token), std::string(label)));
}

std::expected<GlobCredentials<HttpCredential>, GlobError> build_url_glob_set(GlobCredentialList list) {
    // The set is built while the list is still intact; the patterns and credentials are moved out
    // only after it succeeds.
    auto set = GlobSet::build(list.patterns);
    if (!set) return std::unexpected(set.error());
    return GlobCredentials<HttpCredential>{std::move(list.patterns), std::move(list.credentials), std::move(*set)};
}

std::expected<GlobCredentials<BearerCredential>, GlobError>
build_glob_credentials(const GlobCredentials<HttpCredential>& credentials) {
    GlobCredentials<BearerCredential> view;
    // Taking the shorter length keeps the indexing in range if the lists ever differ.
    const std::size_t count = std::min(credentials.patterns.size(), credentials.credentials.size());
    for (std::size_t i = 0; i < count; ++i) {
        const HttpCredential& credential = credentials.credentials[i];
        // Skipping shifts later indices: with a basic entry at 0 and a bearer entry at 1, the
        // bearer one becomes 0 in the view. Indices from one set must not be used with the other.
        if (credential.is_basic()) continue;
        view.patterns.push_back(credentials.patterns[i]);
        view.credentials.push_back(BearerCredential{credential.label(), credential.token()});
    }
    // Compiled from the filtered patterns, since the original set still numbers the basic entries.
    auto set = GlobSet::build(view.patterns);
    if (!set) return std::unexpected(set.error());
    view.set = std::move(*set);
    return view;
}

std::vector<std::size_t> url_glob_is_match(const GlobSet& set, std::string_view url) { return set.matches(url); }

} // namespace bundra::auth
