#pragma once

#include "core/model/project_usage.hpp"
#include "core/model/solver_resolution_error.hpp"
#include "core/model/validation_error.hpp"
#include "core/project/project_reader.hpp"
#include "core/resolve/usage_resolver.hpp"
#include "core/solve/candidate_origin.hpp"
#include "core/solve/dependency_identifier.hpp"
#include "core/solve/solver_candidate.hpp"
#include "core/solve/usage_conversions.hpp"
#include "platform/error/error.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/semver/semver_error.hpp"
#include "platform/semver/version.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace bundra::solve {

// A resolver the solver can work over: its candidates are projects whose version and usages it
// reads, and whose kind says where they come from.
template <class R>
concept SolverResolver = resolve::UsageResolver<R> && project::ProjectReader<typename R::Candidate> &&
    HasCandidateOrigin<typename R::Candidate>;

// Why a candidate is left out. A resource usage only logs it (another candidate may do); a path
// usage names one project, so any fault of it fails the fetch.
enum class CandidateRejection { IsError, VersionRead, NoVersion, InvalidVersion, UsagesRead, NoUsages, InvalidUsage };

// Writes the debug record of the rejection (lenient) and answers none, or answers the error the
// fetch fails with (strict, when `request` is a path usage). `cause` is the failure met, if any;
// `version_text` the text that did not parse.
std::optional<model::SolverResolutionError> reject_candidate(const ResolutionInfo& request,
                                                             CandidateRejection rejection,
                                                             const platform::ErrorPtr& cause = nullptr,
                                                             std::string_view version_text = {});

// Ctrl-C ends the solve at the provider's next question, and the reading of a long candidate
// list at its next candidate.
std::expected<void, model::SolverResolutionError> unless_interrupted();

// The error of a resolver that did not resolve the request.
model::SolverResolutionError refused_resolution(const ResolutionInfo& request,
                                                const resolve::outcome::UnsupportedUsageType& answer);
model::SolverResolutionError refused_resolution(const ResolutionInfo& request,
                                                const resolve::outcome::NotFound& answer);
model::SolverResolutionError refused_resolution(const ResolutionInfo& request,
                                                const resolve::outcome::Unresolvable& answer);

// A candidate's usages as packages, each read against the candidate's `directory`; the first
// usage that does not validate otherwise (no partial list). `conversions`, when given, keeps
// the usages converted over a solve.
std::expected<std::vector<CoalescingUsage>, model::InterchangeProjectValidationError>
candidate_usages(const std::vector<model::InterchangeProjectUsageRaw>& usages,
                 const std::optional<std::string>& directory, UsageConversions* conversions = nullptr);

// The first `file:` (or `git+file:`) resource among a downloaded candidate's usages, as the
// fetch's error: a project from an index, a remote or git may not pull a directory or a
// repository of this machine into a lock.
std::optional<model::SolverResolutionError> refuse_local_usages(const ResolutionInfo& request,
                                                                const std::vector<CoalescingUsage>& usages);

template <class Project>
std::vector<CandidateView> candidate_views(const std::vector<SolverCandidate<Project>>& candidates) {
    std::vector<CandidateView> views;
    views.reserve(candidates.size());
    for (const auto& candidate : candidates)
        views.push_back(candidate_view(candidate));
    return views;
}

namespace detail {

template <class T>
struct IsExpected : std::false_type {};
template <class T, class E>
struct IsExpected<std::expected<T, E>> : std::true_type {};

// A sequence item as a project, or the error met while producing it.
template <class Project, class Item>
std::expected<Project, platform::ErrorPtr> take_candidate(Item&& item) {
    using I = std::remove_cvref_t<Item>;
    if constexpr (IsExpected<I>::value) {
        static_assert(std::is_same_v<typename I::value_type, Project>,
                      "candidate items must be the resolver's projects");
        if (!item) return std::unexpected(platform::make_error<typename I::error_type>(std::move(item.error())));
        return std::move(*item);
    } else {
        static_assert(std::is_same_v<I, Project>, "candidate items must be the resolver's projects");
        return std::forward<Item>(item);
    }
}

// A candidate's usages as packages, answered as `read_candidate` answers: also a candidate read
// again once it turns out to be an installed copy.
template <class Project>
std::expected<std::optional<std::vector<CoalescingUsage>>, model::SolverResolutionError>
read_candidate_usages(const ResolutionInfo& request, const Project& project, UsageConversions* conversions) {
    using Answer = std::expected<std::optional<std::vector<CoalescingUsage>>, model::SolverResolutionError>;
    const auto left_out = [&](CandidateRejection rejection, platform::ErrorPtr cause = nullptr) -> Answer {
        if (auto error = reject_candidate(request, rejection, cause)) return std::unexpected(*error);
        return std::nullopt;
    };
    using ReadError = project::ErrorOf<Project>;

    auto raw_usages = project.read_usages();
    if (!raw_usages)
        return left_out(CandidateRejection::UsagesRead, platform::make_error<ReadError>(std::move(raw_usages.error())));
    if (!*raw_usages) return left_out(CandidateRejection::NoUsages);
    const auto directory = CandidateOrigin<Project>::directory(project);
    auto usages = candidate_usages(**raw_usages, directory, conversions);
    if (!usages)
        return left_out(CandidateRejection::InvalidUsage,
                        platform::make_error<model::InterchangeProjectValidationError>(std::move(usages.error())));
    if (CandidateOrigin<Project>::is_downloaded(project)) {
        if (auto refused = refuse_local_usages(request, *usages)) return std::unexpected(std::move(*refused));
    }
    return std::move(*usages);
}

// Reads one candidate into the cache's form. An error is the strict policy's failure; none
// (without error) a candidate left out under the lenient policy.
template <class Project>
std::expected<std::optional<SolverCandidate<Project>>, model::SolverResolutionError>
read_candidate(const ResolutionInfo& request, Project project, UsageConversions* conversions) {
    using Answer = std::expected<std::optional<SolverCandidate<Project>>, model::SolverResolutionError>;
    const auto left_out = [&](CandidateRejection rejection, platform::ErrorPtr cause = nullptr,
                              std::string_view version_text = {}) -> Answer {
        if (auto error = reject_candidate(request, rejection, cause, version_text)) return std::unexpected(*error);
        return std::nullopt;
    };
    using ReadError = project::ErrorOf<Project>;

    auto version_text = project.read_version();
    if (!version_text)
        return left_out(CandidateRejection::VersionRead,
                        platform::make_error<ReadError>(std::move(version_text.error())));
    if (!*version_text) return left_out(CandidateRejection::NoVersion);
    auto version = platform::semver::Version::parse(**version_text);
    if (!version)
        return left_out(CandidateRejection::InvalidVersion,
                        platform::make_error<platform::semver::SemverError>(std::move(version.error())),
                        **version_text);

    auto usages = read_candidate_usages(request, project, conversions);
    if (!usages) return std::unexpected(std::move(usages.error()));
    if (!*usages) return std::nullopt;

    const bool multiple = CandidateOrigin<Project>::may_offer_multiple_versions(project);
    return SolverCandidate<Project>{std::move(*version), std::move(**usages), multiple,
                                    HeldProject<Project>(std::move(project))};
}

} // namespace detail

// Asks the resolver for `request`'s package and reads its candidates, in the resolver's order;
// nothing is kept but the usages converted, in `conversions` when given.
template <SolverResolver R>
std::expected<std::vector<SolverCandidate<typename R::Candidate>>, model::SolverResolutionError>
read_solver_candidates(const R& resolver, const CoalescingUsage& request, UsageConversions* conversions = nullptr) {
    using Project = typename R::Candidate;
    using Error = model::SolverResolutionError;
    auto resolved = resolver.resolve(resolve::ResolvableUsage{request.usage.usage, request.usage.base_path});
    if (!resolved)
        return std::unexpected(
            Error(Error::Resolution{platform::make_error<typename R::Error>(std::move(resolved.error()))}));
    auto* sequence = resolved->candidates();
    if (!sequence) {
        return std::unexpected(std::visit(
            [&]<class Answer>(const Answer& answer) -> Error {
                if constexpr (requires { answer.reason; })
                    return refused_resolution(request.usage, answer);
                else
                    throw platform::InternalError("a resolved outcome without candidates");
            },
            resolved->variant()));
    }

    // The solver compares a version with the installed copies of it only once it takes it up:
    // a version merely listed has none of its files read.
    resolve::defer_candidate_pairing(*sequence);
    std::vector<SolverCandidate<Project>> accepted;
    while (auto item = sequence->next()) {
        if (auto going_on = unless_interrupted(); !going_on) return std::unexpected(std::move(going_on.error()));
        auto project = detail::take_candidate<Project>(std::move(*item));
        if (!project) {
            if (auto error = reject_candidate(request.usage, CandidateRejection::IsError, project.error()))
                return std::unexpected(std::move(*error));
            continue;
        }
        auto candidate = detail::read_candidate(request.usage, std::move(*project), conversions);
        if (!candidate) return std::unexpected(std::move(candidate.error()));
        if (*candidate) accepted.push_back(std::move(**candidate));
    }
    if (accepted.empty()) return std::unexpected(Error(Error::NoValidCandidates{usage_fmt(request.usage)}));
    return accepted;
}

// The candidates of `request`'s package, as views in cache order; a candidate's position in the
// list is its version for the solver. The resolver is asked once per identifier: a successful
// fetch is cached for the solve, a failed one leaves the cache as it was.
template <SolverResolver R>
std::expected<std::vector<CandidateView>, model::SolverResolutionError>
solver_fetch_candidates(const R& resolver, CandidateCache<typename R::Candidate>& cache,
                        const CoalescingUsage& request, UsageConversions* conversions = nullptr) {
    if (const auto cached = cache.find(request.id); cached != cache.end()) return candidate_views(cached->second);
    auto accepted = read_solver_candidates(resolver, request, conversions);
    if (!accepted) return std::unexpected(std::move(accepted.error()));
    return candidate_views(cache.emplace(request.id, std::move(*accepted)).first->second);
}

} // namespace bundra::solve
