#pragma once

#include "core/project/git_project.hpp"
#include "core/resolve/infallible.hpp"
#include "core/resolve/usage_resolver.hpp"

#include <expected>

namespace bundra::resolve {

// Answers usages whose IRI is a git-compatible URL with one repository, cloned into a directory
// of its own the first time the candidate is read. It never fails: whatever goes wrong after
// the scheme is accepted is the candidate's error, met when the caller reads it.
struct GitResolver {
    using Candidate = project::GitProject;
    using Candidates = CandidateList<std::expected<project::GitProject, project::GitProjectError>>;
    using Error = Infallible;

    ResolveResult<GitResolver> resolve(const ResolvableUsage& usage) const;
};

static_assert(UsageResolver<GitResolver>);

// The git resolver's answer: one candidate for a resource IRI of the schemes `ssh`, `http`,
// `https`, `file` and their `git+` forms (in any letter case); a lower-case `git+` is dropped
// before the URL is parsed.
ResolveResult<GitResolver> iri_to_git_url(const ResolvableUsage& usage);

} // namespace bundra::resolve
