/*
 * Decides which exception class a failed fetch raises and, for a 401 or 403, adds a line on the
 * credentials involved. The form of the failure is sorted first, then its status; only a rejection
 * goes on to the hint. The hint depends on the kind of the auth spec, and for credentials from the
 * environment it matches the URL again to name the variables concerned.
 */
#include "core/auth/rejection_hint.hpp"

#include "platform/url/redact.hpp"

#include <fmt/format.h>

namespace bundra::auth {

namespace {

// Matches the URL as requested and shows it without user information.
std::string env_hint(const GlobCredentials<HttpCredential>& url_credentials, const std::string& requested_url) {
    const std::string url = platform::url::redact_url_userinfo(requested_url);
    auto bearers = build_glob_credentials(url_credentials);
    // Without a usable bearer set no variable can be singled out, so the hint stays general.
    if (!bearers) return fmt::format("credentials from `BUNDRA_CRED_*` were rejected by `{}`", url);
    const auto match = match_env_credentials(*bearers, requested_url);
    switch (match.kind) {
    case CredentialMatch<BearerCredential>::Kind::None:
        return fmt::format("no `BUNDRA_CRED_*` bearer token matches `{}`", url);
    case CredentialMatch<BearerCredential>::Kind::One:
        // `{0}` is the label, used twice: CORP gives `BUNDRA_CRED_CORP_BEARER_TOKEN` and its glob
        // variable `BUNDRA_CRED_CORP`.
        return fmt::format("the bearer token in `BUNDRA_CRED_{0}_BEARER_TOKEN` (URL glob\n`BUNDRA_CRED_{0}`) was "
                           "rejected by `{1}`",
                           match.one->label, url);
    case CredentialMatch<BearerCredential>::Kind::Many: break;
    }
    std::vector<std::string> names;
    for (const auto& m : match.many)
        names.push_back(fmt::format("`BUNDRA_CRED_{}`", m.credential->label));
    return fmt::format("several `BUNDRA_CRED_*` URL globs match `{}`:\n{}", url, fmt::join(names, ", "));
}

std::string hint_for(const AuthSpec& spec, const GlobCredentials<HttpCredential>& url_credentials,
                     const std::string& requested_url) {
    // Every kind but the three explicit ones is explained from the environment variables.
    if (spec.kind != "none" && spec.kind != "basic" && spec.kind != "bearer")
        return env_hint(url_credentials, requested_url);
    const std::string url = platform::url::redact_url_userinfo(requested_url);
    if (spec.kind == "none")
        return fmt::format("no credentials were configured for `{}`;\npass `auth=AuthPolicy.bearer(...)`, "
                           "`AuthPolicy.basic(...)` or `AuthPolicy.from_env()`",
                           url);
    // No matching is done here, so the wording covers both a refused credential and a glob that
    // misses the URL.
    return fmt::format("the {} credential for URL glob `{}`\nwas rejected by, or does not match, `{}`", spec.kind,
                       spec.url_glob.value_or(""), url);
}

} // namespace

RaisedFailure auth_rejection_message(const RejectedFetch& failure, std::string_view full_message, const AuthSpec& spec,
                                     const GlobCredentials<HttpCredential>& url_credentials) {
    using Form = RejectedFetch::Form;
    const std::string message(full_message);
    switch (failure.form) {
    case Form::NotIndexProtocol:
    case Form::NoResponse: return {RaisedClass::Resolution, message};
    case Form::IndexProtocolOther:
    case Form::UnreadableBody:
    case Form::InvalidJson: return {RaisedClass::IndexProtocol, message};
    case Form::Status: break;
    }
    // From here on the failure has a real status; a 404 or 500, say, keeps its message unchanged.
    if (failure.status != 401 && failure.status != 403) return {RaisedClass::IndexProtocol, message};
    return {RaisedClass::Auth, fmt::format("{}\n  {}", message, hint_for(spec, url_credentials, failure.url))};
}

} // namespace bundra::auth
