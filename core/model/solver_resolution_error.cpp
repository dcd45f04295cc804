/*
 * Words the failure of resolving a usage and picks the error reported as its cause. `message` and
 * `source` both visit the variant and let overloads choose. A new alternative needs its own
 * `text_of`, or the visit does not compile, whereas `cause_of` has a template that accepts it
 * without notice.
 */
#include "core/model/solver_resolution_error.hpp"

#include "core/model/held_error.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace solver_resolution_error_text {

using E = SolverResolutionError;

std::string text_of(const E::Resolution& e) {
    return fmt::format("resolution error: {}", held_error(e.error).message());
}
std::string text_of(const E::NotFound& e) { return fmt::format("project {} not found: {}", e.usage, e.reason); }
std::string text_of(const E::NoValidCandidates& e) {
    return fmt::format("no valid candidates found for project {}", e.usage);
}
std::string text_of(const E::UnsupportedUsageType& e) {
    return fmt::format("usage {} is of type not supported by this resolver: {}", e.usage, e.reason);
}
std::string text_of(const E::Unresolvable& e) {
    return fmt::format("usage {} is not resolvable: {}", e.usage, e.reason);
}
// This and the next overload give the same text; only the alternative held and its cause tell the
// two apart.
std::string text_of(const E::ResolvedError& e) { return fmt::format("usage {} resolved to an error", e.usage); }
std::string text_of(const E::InvalidProject& e) { return fmt::format("usage {} resolved to an error", e.usage); }
std::string text_of(const E::MissingVersion& e) {
    return fmt::format("usage {} resolved to a project that does not expose its version", e.usage);
}
std::string text_of(const E::MissingUsage& e) {
    return fmt::format("usage {} resolved to a project that does not expose its usages", e.usage);
}
std::string text_of(const E::InvalidResolvedVersion& e) {
    return fmt::format("usage {} resolved to a project that has an invalid version", e.usage);
}
std::string text_of(const E::VersionObtain& e) {
    return fmt::format("failed to obtain version of resolved usage {}", e.usage);
}
std::string text_of(const E::UsageObtain& e) {
    return fmt::format("failed to obtain usage of resolved usage {}", e.usage);
}

// The held error is quoted inline, so its causes are left out; all but one that tells the user
// what to look into (a server certificate nobody trusts).
const platform::Error* cause_of(const E::Resolution& e) { return platform::first_actionable(held_error(e.error)); }
// Serves every alternative but `Resolution`, for which the non-template overload wins. A member
// must be called exactly `source` to be found: under another name the code still compiles and the
// cause is lost. `NotFound`, for example, has no such member and gives null.
template <class V>
const platform::Error* cause_of(const V& e) {
    if constexpr (requires { e.source; })
        return &held_error(e.source);
    else
        return nullptr;
}

} // namespace solver_resolution_error_text

std::string SolverResolutionError::message() const {
    return std::visit([](const auto& v) { return solver_resolution_error_text::text_of(v); }, variant());
}

const platform::Error* SolverResolutionError::source() const {
    return std::visit([](const auto& v) { return solver_resolution_error_text::cause_of(v); }, variant());
}

} // namespace bundra::model
