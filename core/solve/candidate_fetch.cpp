/*
 * Holds the parts of candidate reading that do not depend on the resolver's type; the templates in
 * the header call them. When a resolver gives no candidates, refused_resolution turns its answer
 * into an error. Otherwise unless_interrupted is asked before each candidate is read,
 * candidate_usages converts its usages, and refuse_local_usages then checks those of a downloaded
 * one. Faults met on the way go to reject_candidate, which either ends the fetch or lets it go on
 * to the next candidate.
 */
#include "core/solve/candidate_fetch.hpp"

#include "core/resolve/resolvable_usage.hpp"
#include "core/solve/log_targets.hpp"
#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/interrupt/interrupted_error.hpp"
#include "platform/log/logger.hpp"

#include <fmt/format.h>

namespace bundra::solve {
namespace {

using Error = model::SolverResolutionError;

// Chooses between the strict and the lenient policy by the form of the request alone. A `file:`
// resource is a Resource form, so it counts as lenient here although it names something local.
bool is_path_usage(const ResolutionInfo& request) {
    return std::holds_alternative<model::InterchangeProjectUsage::Directory>(request.usage.form) ||
           std::holds_alternative<model::InterchangeProjectUsage::KparPath>(request.usage.form);
}

// A null cause gives an empty string, so a rejection without an underlying failure can still be
// logged.
std::string chain(const platform::ErrorPtr& cause) { return cause ? platform::format_error_chain(*cause) : ""; }

void log_rejection(const ResolutionInfo& request, CandidateRejection rejection, const platform::ErrorPtr& cause,
                   std::string_view version_text) {
    // Tested first so that neither the usage text nor the error chain is built for a record that
    // would be dropped.
    if (!platform::log::enabled(platform::log::Level::Debug, log_targets::pubgrub)) return;
    const std::string shown = usage_fmt(request);
    using R = CandidateRejection;
    switch (rejection) {
    case R::IsError:
        return platform::log::debug(log_targets::pubgrub, "candidate project for {} is error: {}", shown, chain(cause));
    case R::VersionRead:
        return platform::log::debug(log_targets::pubgrub, "candidate project for {} failed to get version: {}", shown,
                                    chain(cause));
    case R::NoVersion:
        return platform::log::debug(log_targets::pubgrub, "candidate project for {} did not expose a version", shown);
    case R::InvalidVersion:
        return platform::log::debug(log_targets::pubgrub, "candidate project for {} has invalid version `{}`: {}",
                                    shown, version_text, chain(cause));
    case R::UsagesRead:
        return platform::log::debug(log_targets::pubgrub, "candidate project for {} failed to get usages: {}", shown,
                                    chain(cause));
    case R::NoUsages:
        return platform::log::debug(log_targets::pubgrub, "candidate project for {} did not expose usages", shown);
    case R::InvalidUsage:
        return platform::log::debug(log_targets::pubgrub, "candidate project for {} has invalid usage: {}", shown,
                                    chain(cause));
    }
}

// NoVersion and NoUsages ignore `cause`, since there the read succeeded and merely held nothing.
// The version text has no place in these errors; only the log record shows it.
Error strict_error(const ResolutionInfo& request, CandidateRejection rejection, platform::ErrorPtr cause) {
    std::string usage = usage_fmt(request);
    using R = CandidateRejection;
    switch (rejection) {
    case R::IsError: return Error::ResolvedError{std::move(usage), std::move(cause)};
    case R::VersionRead: return Error::VersionObtain{std::move(usage), std::move(cause)};
    case R::NoVersion: return Error::MissingVersion{std::move(usage)};
    case R::InvalidVersion: return Error::InvalidResolvedVersion{std::move(usage), std::move(cause)};
    case R::UsagesRead: return Error::UsageObtain{std::move(usage), std::move(cause)};
    case R::NoUsages: return Error::MissingUsage{std::move(usage)};
    case R::InvalidUsage: return Error::InvalidProject{std::move(usage), std::move(cause)};
    }
    // Reached only by a value outside the enumerators, as each case above returns.
    throw platform::InternalError("unknown candidate rejection");
}

} // namespace

// The interruption travels as an ordinary Resolution error with InterruptedError as its cause, so
// callers pass it up like any other failure, and candidates accepted so far are discarded with it.
std::expected<void, model::SolverResolutionError> unless_interrupted() {
    if (!platform::interrupt::interrupt_requested()) return {};
    return std::unexpected(model::SolverResolutionError(model::SolverResolutionErrorVariants::Resolution{
        platform::make_error<platform::interrupt::InterruptedError>()}));
}

std::optional<Error> reject_candidate(const ResolutionInfo& request, CandidateRejection rejection,
                                      const platform::ErrorPtr& cause, std::string_view version_text) {
    // A strict rejection writes no log record, as the error itself carries the details. An empty
    // result tells the caller to skip this candidate; if all are skipped, read_solver_candidates
    // ends with NoValidCandidates.
    if (is_path_usage(request)) return strict_error(request, rejection, cause);
    log_rejection(request, rejection, cause, version_text);
    return std::nullopt;
}

// These overloads are picked by the type of the outcome when read_solver_candidates visits it. The
// outcome is const there, so its reason is copied.
Error refused_resolution(const ResolutionInfo& request, const resolve::outcome::UnsupportedUsageType& answer) {
    return Error::UnsupportedUsageType{usage_fmt(request), answer.reason};
}
Error refused_resolution(const ResolutionInfo& request, const resolve::outcome::NotFound& answer) {
    return Error::NotFound{usage_fmt(request), answer.reason};
}
Error refused_resolution(const ResolutionInfo& request, const resolve::outcome::Unresolvable& answer) {
    return Error::Unresolvable{usage_fmt(request), answer.reason};
}

std::expected<std::vector<CoalescingUsage>, model::InterchangeProjectValidationError>
candidate_usages(const std::vector<model::InterchangeProjectUsageRaw>& usages,
                 const std::optional<std::string>& directory, UsageConversions* conversions) {
    std::vector<CoalescingUsage> packages;
    packages.reserve(usages.size());
    for (const auto& raw : usages) {
        auto usage = conversions ? conversions->convert(raw, directory) : convert_usage(raw, directory);
        // Stops at the first failure: with three usages of which the second is invalid, its error
        // is returned, the third is not converted and the first is dropped.
        if (!usage) return std::unexpected(std::move(usage.error()));
        packages.push_back(std::move(*usage));
    }
    return packages;
}

std::optional<Error> refuse_local_usages(const ResolutionInfo& request, const std::vector<CoalescingUsage>& usages) {
    for (const auto& usage : usages) {
        const auto* resource = std::get_if<model::InterchangeProjectUsage::Resource>(&usage.usage.usage.form);
        if (resource == nullptr) continue;
        const std::string_view scheme = resource->resource.scheme();
        // Both schemes are tested because `git+file` is a scheme of its own and not a form of
        // `file`.
        if (!resolve::scheme_is(scheme, "file") && !resolve::scheme_is(scheme, "git+file")) continue;
        // This error does not pass through reject_candidate, so it ends the fetch even for a
        // resource request, where other faults of a candidate are only logged and the next one is
        // tried.
        return Error::InvalidProject{usage_fmt(request), platform::make_error<platform::MessageError>(fmt::format(
                                                             "a downloaded project may not use the local resource `{}`",
                                                             resource->resource.as_str()))};
    }
    return std::nullopt;
}

} // namespace bundra::solve
