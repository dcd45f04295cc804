/*
 * Asks the HTTP and the git resolver, where present, about one usage and gathers what they offer
 * into one RemoteCandidates. A refusal by one neither stops the other nor reaches the caller: it
 * is only logged, so two refusals give an empty sequence.
 */
#include "core/resolve/remote_resolver.hpp"

#include "core/resolve/log_targets.hpp"
#include "platform/log/logger.hpp"

#include <fmt/format.h>

namespace bundra::resolve {
namespace {

// The Debug record of a resolver that did not resolve the usage; `who` names it.
template <class Candidates>
void log_refusal(std::string_view who, const ResolutionOutcome<Candidates>& answer, const ResolvableUsage& usage) {
    // Checked first so that the usage is not rendered to text when Debug records are off.
    if (!platform::log::enabled(platform::log::Level::Debug, log_targets::remote)) return;
    std::string_view verb;
    if (std::holds_alternative<outcome::UnsupportedUsageType>(answer.variant()))
        verb = "rejected usage";
    else if (std::holds_alternative<outcome::NotFound>(answer.variant()))
        verb = "did not find usage";
    else
        verb = "refused to resolve usage";
    // The reason is dereferenced unchecked, so this must be called only with an answer whose
    // candidates() is null.
    platform::log::debug(log_targets::remote, "{} resolver {} {}: {}", who, verb, usage.display(), *answer.reason());
}

} // namespace

RemoteCandidates remote_resolver_candidates(const RemoteResolver& resolver, const ResolvableUsage& usage) {
    std::optional<BlockingStream<HttpCandidates>> http;
    if (resolver.http) {
        // Dereferenced without a check because this resolve has no failure to report; if it gains
        // one, the error must be handled here.
        auto answer = *resolver.http->resolve(usage);
        if (auto* candidates = answer.candidates())
            http.emplace(std::move(*candidates), resolver.runtime);
        else
            log_refusal("HTTP", answer, usage);
    }
    std::optional<RemoteCandidates::GitCandidate> git;
    if (resolver.git) {
        auto answer = *resolver.git->resolve(usage);
        if (auto* candidates = answer.candidates()) {
            // The git resolver answers with exactly one candidate.
            if (auto candidate = candidates->next()) git.emplace(std::move(*candidate));
        } else {
            log_refusal("git", answer, usage);
        }
    }
    return RemoteCandidates(std::move(http), std::move(git), resolver.http_first);
}

} // namespace bundra::resolve
