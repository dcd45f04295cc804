/*
 * Short builders that turn plain strings into the usages and packages the solver works on, layered
 * so that a usage made by one can be wrapped as a remote package or gathered into a requested one
 * by another.
 */
#pragma once

// Usages and packages for the solver's tests.

#include "core/model/checked_iri.hpp"
#include "core/model/project_usage.hpp"
#include "core/solve/dependency_identifier.hpp"
#include "platform/semver/version_req.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bundra::solve::testing {

using Usage = model::InterchangeProjectUsage;

// Without a constraint the requirement stays absent, which is not the same as `*`: the solver may
// then allow pre-releases. Both texts must parse, as the results are unwrapped unchecked.
inline Usage resource_usage(const std::string& iri, std::optional<std::string> constraint = std::nullopt) {
    std::optional<platform::semver::VersionReq> requirement;
    if (constraint) requirement = platform::semver::VersionReq::parse(*constraint).value();
    return Usage{Usage::Resource{model::parse_checked_iri(iri).value(), std::move(requirement)}};
}

// A resource usage as a solver package, without base path.
inline CoalescingUsage uses(const std::string& iri, std::optional<std::string> constraint = std::nullopt) {
    return coalescing_usage(resource_usage(iri, std::move(constraint)), std::nullopt);
}

// Only the directory and its base vary between such usages.
inline CoalescingUsage uses_dir(const std::string& dir, std::optional<std::string> base = std::nullopt) {
    return coalescing_usage(Usage{Usage::Directory{dir, "acme", "lib"}}, std::move(base));
}

inline DependencyIdentifier remote(CoalescingUsage usage) {
    return DependencyIdentifier{DependencyIdentifier::Remote{std::move(usage)}};
}

inline DependencyIdentifier requested(std::vector<CoalescingUsage> usages) {
    return DependencyIdentifier{DependencyIdentifier::Requested{std::move(usages)}};
}

} // namespace bundra::solve::testing
