/*
 * Turns converted Python arguments into the auth policy and the map of provided projects that a
 * call works with. Failures come back as Python errors in the result instead of being thrown.
 */
#include "bindings/auth_from_python.hpp"

#include "bindings/error_text.hpp"
#include "bindings/registered_errors.hpp"
#include "core/auth/env_credentials.hpp"
#include "core/model/stdlib_projects.hpp"
#include "platform/iri/iri.hpp"
#include "pyapi/guard.hpp"

#include <fmt/format.h>

namespace bundra::py {

pyapi::PyResult<auth::SharedAuthPolicy> build_auth_policy_from_python(const auth::AuthSpec& spec) {
    // For kind "env" the credentials come from the environment, and `keyring` is the only other
    // field of the spec that is used.
    if (spec.kind == "env") {
        auto policy = auth::auth_policy_from_env(auth::bundra_cred_environment(), spec.keyring);
        if (!policy) return std::unexpected(raise_auth_error(one_line_chain(policy.error())));
        return std::move(*policy);
    }
    auto policy = auth::build_auth_policy_from_spec(spec, {});
    if (!policy)
        return std::unexpected(builtin_error_with_lock(PyExc_ValueError, one_line_chain(policy.error())));
    return std::move(*policy);
}

pyapi::PyResult<void> parse_iri_arg(std::string_view text) {
    auto iri = platform::iri::Iri::parse(text);
    if (!iri) {
        return std::unexpected(pyapi::PythonError::make(
            PyExc_ValueError, fmt::format("invalid IRI `{}`: {}", text, iri.error().message())));
    }
    return {};
}

pyapi::PyResult<ProvidedMap> build_provided_map(std::vector<ProvidedSpec> provided) {
    ProvidedMap map;
    for (ProvidedSpec& spec : provided) {
        if (auto parsed = parse_iri_arg(spec.iri); !parsed) return std::unexpected(std::move(parsed.error()));
        // A new IRI starts with an empty list and a repeated one appends: entries a, b, a give two
        // versions under a and one under b.
        map[spec.iri].push_back(model::ProjectContents{std::move(spec.info), std::move(spec.meta), {}});
    }
    return map;
}

ProvidedMap with_standard_libraries(const ProvidedMap& provided, bool include_std) {
    ProvidedMap projects = include_std ? ProvidedMap{} : model::stdlib_projects();
    // Assignment replaces the whole version list of an IRI; nothing is merged.
    for (const auto& [iri, versions] : provided)
        projects[iri] = versions;
    return projects;
}

} // namespace bundra::py
