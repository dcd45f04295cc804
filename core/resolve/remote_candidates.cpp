/*
 * Yields the HTTP projects and the single git result as one sequence, running one side to its end
 * before trying the other. A spent side keeps returning nothing, so next() falls through to the
 * other side and may be called again after the end.
 */
#include "core/resolve/remote_candidates.hpp"

namespace bundra::resolve {

// `git_state_` is set from the member `git_`, which must therefore stay declared before it.
RemoteCandidates::RemoteCandidates(std::optional<BlockingStream<HttpCandidates>> http, std::optional<GitCandidate> git,
                                   bool http_first)
    : http_(std::move(http)), git_(std::move(git)), git_state_(git_ ? GitState::Pending : GitState::Finished),
      http_first_(http_first) {}

std::optional<RemoteCandidates::Item> RemoteCandidates::git_step() {
    switch (git_state_) {
    case GitState::Pending: {
        git_state_ = GitState::Taken;
        GitCandidate candidate = std::move(*git_);
        git_.reset();
        if (!candidate) return Item(std::unexpect, std::move(candidate.error()));
        return Item(std::in_place, std::move(*candidate));
    }
    case GitState::Taken: git_state_ = GitState::Finished; return std::nullopt;
    case GitState::Finished: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<RemoteCandidates::Item> RemoteCandidates::http_step() {
    if (!http_) return std::nullopt;
    if (auto project = http_->next()) return Item(std::in_place, std::move(*project), http_->runtime());
    // Ended: the stream and its share of the runtime go.
    http_.reset();
    return std::nullopt;
}

// With `http_first` false, a git error and two HTTP projects, successive calls give the error, the
// two projects, then the end.
std::optional<RemoteCandidates::Item> RemoteCandidates::next() {
    if (http_first_) {
        if (auto item = http_step()) return item;
        return git_step();
    }
    if (auto item = git_step()) return item;
    return http_step();
}

std::optional<RemoteCandidates::Item> remote_candidates_next(RemoteCandidates& candidates) { return candidates.next(); }

} // namespace bundra::resolve
