#pragma once

#include "core/project/git_project.hpp"
#include "core/project/git_project_error.hpp"
#include "core/resolve/blocking_stream.hpp"
#include "core/resolve/http_resolver.hpp"
#include "core/resolve/remote_resolved_project.hpp"

#include <expected>
#include <optional>

namespace bundra::resolve {

// The candidates of the remote resolver: the HTTP resolver's, each paired with the stream's
// runtime, and the git resolver's single one, ordered by `http_first`. The only error item is
// the git candidate's error; it does not end the sequence.
class RemoteCandidates {
public:
    using Item = std::expected<RemoteResolvedProject, project::GitProjectError>;
    using GitCandidate = std::expected<project::GitProject, project::GitProjectError>;

    // No HTTP stream and no git candidate: the end at once.
    explicit RemoteCandidates(bool http_first) : http_first_(http_first) {}
    RemoteCandidates(std::optional<BlockingStream<HttpCandidates>> http, std::optional<GitCandidate> git,
                     bool http_first);

    bool http_first() const { return http_first_; }

    std::optional<Item> next();

private:
    // The git candidate is handed out once: pending, then taken, then finished.
    enum class GitState { Pending, Taken, Finished };

    std::optional<Item> git_step();
    std::optional<Item> http_step();

    std::optional<BlockingStream<HttpCandidates>> http_;
    std::optional<GitCandidate> git_;
    GitState git_state_ = GitState::Finished;
    bool http_first_;
};

static_assert(CandidateSequence<RemoteCandidates>);

std::optional<RemoteCandidates::Item> remote_candidates_next(RemoteCandidates& candidates);

} // namespace bundra::resolve
