/*
 * Picks the one bearer token to send to a URL, for `whoami` and for publishing. Both entry points
 * ask the environment credentials first and go on to the stored ones only when none of those
 * matched; a conflict within the environment ends the search with an error. The shared rule sits
 * in `choose`, which yields nothing, a credential or a Conflict, and each entry point turns that
 * outcome into its own result or error type.
 */
#include "core/auth/bearer_selection.hpp"

#include "core/auth/stored_credentials.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

namespace bundra::auth {

namespace {

constexpr std::string_view env_source_name = "`BUNDRA_CRED_*` environment variables";
constexpr std::string_view stored_source_name = "stored credentials";

// Several credentials of one source matched with different tokens; the candidates are the
// environment names (`BUNDRA_CRED_<X>`) or the bare stored keys, each once, in match order.
struct Conflict {
    CredentialOrigin origin;
    std::vector<std::string> candidates;
};

// Outcome for one source: monostate for no match, a pointer to the usable credential, or the
// Conflict. The pointer owns nothing, so the credential behind it must outlive the Choice.
template <class T>
using Choice = std::variant<std::monostate, const T*, Conflict>;

// The linear search keeps the order of first appearance, which a sorted set would lose: adding B,
// A, B leaves B, A.
void add_once(std::vector<std::string>& list, std::string item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

// `token_of` and `name_of` read a credential's token and its candidate name.
template <class T, class Token, class Name>
Choice<T> choose(const CredentialMatch<T>& match, CredentialOrigin origin, Token token_of, Name name_of) {
    if (match.kind == CredentialMatch<T>::Kind::None) return std::monostate{};
    if (match.kind == CredentialMatch<T>::Kind::One) return match.one;
    // For a kind other than None and One, `many` must hold at least one match, or `front()` has
    // nothing to refer to.
    const std::string& first_token = token_of(*match.many.front().credential);
    const bool one_token = std::all_of(match.many.begin(), match.many.end(),
                                       [&](const GlobMatch<T>& m) { return token_of(*m.credential) == first_token; });
    // Overlapping patterns with one and the same token are no conflict. The first match then
    // stands for them all, so its label or key is the one reported: tokens t, t give the first
    // credential, while t, u give a Conflict.
    if (one_token) return match.many.front().credential;
    Conflict conflict{origin, {}};
    // Several matches can share a name. For matches named A, A, B with differing tokens the
    // candidates are A, B.
    for (const auto& m : match.many)
        add_once(conflict.candidates, name_of(*m.credential));
    return conflict;
}

Choice<BearerCredential> choose_env(const GlobCredentials<BearerCredential>& env, std::string_view url) {
    // The token readers spell out a reference as return type, because a lambda would otherwise
    // deduce a plain string and copy the token at every comparison. The name is put together again
    // from the label, so MYINDEX is shown as the variable BUNDRA_CRED_MYINDEX.
    return choose(
        match_env_credentials(env, url), CredentialOrigin::Env,
        [](const BearerCredential& c) -> const std::string& { return c.token; },
        [](const BearerCredential& c) { return "BUNDRA_CRED_" + c.label; });
}

Choice<StoredCredential> choose_stored(const StoredCredentialMatchers& matchers, std::string_view url) {
    return choose(
        match_stored_credentials(matchers, url), CredentialOrigin::Stored,
        [](const StoredCredential& c) -> const std::string& { return c.secret; },
        [](const StoredCredential& c) { return c.key; });
}

std::string source_name(CredentialOrigin origin) {
    return std::string(origin == CredentialOrigin::Env ? env_source_name : stored_source_name);
}

// Whoami shows stored keys in backquotes within the candidate list itself.
WhoamiCredentialError whoami_conflict(Conflict conflict, std::string_view url) {
    // `conflict` is a copy, so quoting its candidates in place leaves the caller's const choice
    // alone. WhoamiCredentialError::message() joins the candidates as they are, which is why the
    // quotes must be added before the error is built.
    if (conflict.origin == CredentialOrigin::Stored) {
        for (auto& candidate : conflict.candidates)
            candidate = fmt::format("`{}`", candidate);
    }
    return WhoamiCredentialError::ambiguous(std::string(url), source_name(conflict.origin),
                                            std::move(conflict.candidates));
}

} // namespace

WhoamiCredentialError WhoamiCredentialError::ambiguous(std::string url, std::string source_name,
                                                       std::vector<std::string> candidates) {
    // The constructor sets only the kind; `index_` stays empty for this one.
    WhoamiCredentialError error(Kind::AmbiguousWhoamiCredential);
    error.url_ = std::move(url);
    error.source_name_ = std::move(source_name);
    error.candidates_ = std::move(candidates);
    return error;
}

WhoamiCredentialError WhoamiCredentialError::none(std::string url, std::string index) {
    WhoamiCredentialError error(Kind::NoWhoamiCredential);
    error.url_ = std::move(url);
    // Kept for callers that read index(); message() names only the URL.
    error.index_ = std::move(index);
    return error;
}

std::string WhoamiCredentialError::message() const {
    if (kind_ == Kind::NoWhoamiCredential) return fmt::format("no credential matches `{}`", url_);
    return fmt::format("multiple credentials from {} match `{}`:\n{};\nrefine the patterns so exactly one matches",
                       source_name_, url_, fmt::join(candidates_, ", "));
}

PublishBearerError PublishBearerError::ambiguous(CredentialOrigin origin, std::vector<std::string> candidates,
                                                 std::string upload_url) {
    PublishBearerError error(Kind::AmbiguousPublishBearer);
    error.origin_ = origin;
    error.candidates_ = std::move(candidates);
    error.upload_url_ = std::move(upload_url);
    return error;
}

PublishBearerError PublishBearerError::none(std::string upload_url) {
    // `origin_` keeps its default Env here, so origin() tells something only for the ambiguous
    // kind.
    PublishBearerError error(Kind::NoPublishBearer);
    error.upload_url_ = std::move(upload_url);
    return error;
}

std::string PublishBearerError::message() const {
    if (kind_ == Kind::NoPublishBearer)
        return fmt::format("no bearer token credentials configured for publish URL `{}`;\nset `BUNDRA_CRED_<X>` and "
                           "`BUNDRA_CRED_<X>_BEARER_TOKEN` with a matching URL pattern",
                           upload_url_);
    // Every name in back-quotes, environment variables and stored keys alike.
    const bool env = origin_ == CredentialOrigin::Env;
    // The quotes go on a local list, so candidates() keeps returning the bare names.
    std::vector<std::string> shown;
    for (const auto& candidate : candidates_)
        shown.push_back(fmt::format("`{}`", candidate));
    const std::string_view hint =
        env ? "refine `BUNDRA_CRED_<X>` URL patterns so exactly one bearer token matches"
            : "remove or narrow overlapping stored credentials so exactly one bearer token matches";
    return fmt::format("multiple bearer token credentials from {} configured for publish URL `{}`:\n{};\n{}",
                       source_name(origin_), upload_url_, fmt::join(shown, ", "), hint);
}

std::expected<WhoamiCredential, WhoamiCredentialError>
select_whoami_credential(const GlobCredentials<BearerCredential>& env, const std::vector<CredentialRecord>& stored,
                         std::string_view url, std::string_view index) {
    const auto env_choice = choose_env(env, url);
    // Returns before the stored credentials are looked at: a stored match cannot settle an
    // ambiguous environment.
    if (auto* conflict = std::get_if<Conflict>(&env_choice)) return std::unexpected(whoami_conflict(*conflict, url));
    if (auto* chosen = std::get_if<const BearerCredential*>(&env_choice))
        return WhoamiCredential{CredentialOrigin::Env, (*chosen)->label, (*chosen)->token};
    // The matchers get a name so that they last until the secret has been copied into the result.
    // As a temporary inside the call they would be destroyed before the pointer in `stored_choice`
    // is read.
    const StoredCredentialMatchers matchers = stored_credential_matchers(stored);
    const auto stored_choice = choose_stored(matchers, url);
    if (auto* conflict = std::get_if<Conflict>(&stored_choice)) return std::unexpected(whoami_conflict(*conflict, url));
    if (auto* chosen = std::get_if<const StoredCredential*>(&stored_choice))
        return WhoamiCredential{CredentialOrigin::Stored, (*chosen)->key, (*chosen)->secret};
    return std::unexpected(WhoamiCredentialError::none(std::string(url), std::string(index)));
}

std::expected<PublishCredential, PublishBearerError>
publish_bearer_credential(std::string_view upload_url, const GlobCredentials<BearerCredential>& env,
                          const std::shared_ptr<const CredentialStore>& store) {
    const auto env_choice = choose_env(env, upload_url);
    if (auto* conflict = std::get_if<Conflict>(&env_choice))
        return std::unexpected(
            PublishBearerError::ambiguous(conflict->origin, conflict->candidates, std::string(upload_url)));
    // Environment variables carry no expiry, hence the nullopt.
    if (auto* chosen = std::get_if<const BearerCredential*>(&env_choice))
        return PublishCredential{PublishCredential::Kind::Env, std::nullopt, (*chosen)->label, (*chosen)->token};
    // Reading the store is put off until the environment has given no match. With a null `store`
    // the default matchers take its place, and the search ends in NoPublishBearer, not in an error
    // about the store.
    const StoredCredentialMatchers matchers = store ? load_stored_credentials(*store) : StoredCredentialMatchers{};
    const auto stored_choice = choose_stored(matchers, upload_url);
    if (auto* conflict = std::get_if<Conflict>(&stored_choice))
        return std::unexpected(
            PublishBearerError::ambiguous(conflict->origin, conflict->candidates, std::string(upload_url)));
    // `expires_at` is handed on as recorded; this function does not compare it with the clock.
    if (auto* chosen = std::get_if<const StoredCredential*>(&stored_choice))
        return PublishCredential{PublishCredential::Kind::Stored, (*chosen)->expires_at, (*chosen)->key,
                                 (*chosen)->secret};
    return std::unexpected(PublishBearerError::none(std::string(upload_url)));
}

} // namespace bundra::auth
