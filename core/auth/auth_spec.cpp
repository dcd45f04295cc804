/*
 * Turns a policy described by plain strings into a compiled, shared AuthPolicy, choosing the path
 * by `kind`. The kinds with explicit fields fill a GlobCredentialList and hand it to `compile`;
 * `env` leaves the work to auth_policy_from_env and only rewraps its error. Failures come back as
 * AuthSpecError values.
 */
#include "core/auth/auth_spec.hpp"

#include <fmt/format.h>

namespace bundra::auth {

namespace {

std::expected<std::shared_ptr<const AuthPolicy>, AuthSpecError> compile(GlobCredentialList list, const AuthSpec& spec) {
    auto compiled = build_url_glob_set(std::move(list));
    if (!compiled)
        return std::unexpected(AuthSpecError(
            fmt::format("invalid URL glob `{}`: {}", spec.url_glob.value_or(""), compiled.error().message())));
    return std::make_shared<const AuthPolicy>(std::move(*compiled));
}

AuthSpecError incomplete() { return AuthSpecError("incomplete AuthPolicy specification"); }

} // namespace

std::expected<std::shared_ptr<const AuthPolicy>, AuthSpecError>
build_auth_policy_from_spec(const AuthSpec& spec, const std::vector<EnvVar>& env_vars) {
    GlobCredentialList list;
    // An empty list is compiled too, so on success the caller holds a real policy object and not a
    // null pointer.
    if (spec.kind == "none") return compile(std::move(list), spec);
    if (spec.kind == "basic") {
        // Tests presence only: an empty string counts as given and is passed on.
        if (!spec.url_glob || !spec.secret || !spec.username) return std::unexpected(incomplete());
        auth_policy_push_basic(list, *spec.url_glob, *spec.username, *spec.secret);
        return compile(std::move(list), spec);
    }
    if (spec.kind == "bearer") {
        if (!spec.url_glob || !spec.secret) return std::unexpected(incomplete());
        // A caller that names no label gets `python` as the label of its token.
        auth_policy_push_bearer(list, *spec.url_glob, *spec.secret, spec.label.value_or("python"));
        return compile(std::move(list), spec);
    }
    if (spec.kind == "env") {
        auto policy = auth_policy_from_env(env_vars, spec.keyring);
        if (!policy) return std::unexpected(AuthSpecError(policy.error().message()));
        return std::move(*policy);
    }
    return std::unexpected(AuthSpecError(fmt::format("unknown AuthPolicy kind `{}`", spec.kind)));
}

} // namespace bundra::auth
