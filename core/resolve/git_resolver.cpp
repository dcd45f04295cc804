/*
 * Accepts a usage as a git repository by the scheme of its resource IRI and offers one candidate.
 * Usages of another form or scheme come back as unsupported, each with its reason.
 */
#include "core/resolve/git_resolver.hpp"

#include "core/model/usage_display.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace bundra::resolve {
namespace {

using GitOutcome = ResolutionOutcome<GitResolver::Candidates>;
using Usage = model::InterchangeProjectUsage;

// The plain schemes are listed beside the `git+` ones, so an `https` IRI is accepted without any
// sign that it is a repository.
constexpr std::array<std::string_view, 8> git_schemes = {"ssh",     "http",     "https",     "file",
                                                         "git+ssh", "git+http", "git+https", "git+file"};

} // namespace

ResolveResult<GitResolver> iri_to_git_url(const ResolvableUsage& usage) {
    if (const auto* unknown = std::get_if<Usage::Unknown>(&usage.usage.form))
        return GitOutcome(GitOutcome::UnsupportedUsageType{model::usage_error_fmt(unknown->object)});
    const model::CheckedIri* iri = usage.resource_iri();
    if (!iri) return GitOutcome(GitOutcome::UnsupportedUsageType{"not a git usage"});
    const std::string_view scheme = iri->scheme();
    if (std::ranges::none_of(git_schemes, [&](std::string_view known) { return scheme_is(scheme, known); }))
        return GitOutcome(GitOutcome::UnsupportedUsageType{
            fmt::format("url scheme `{}` of IRI `{}` is not known to be git-compatible", scheme, iri->as_str())});
    std::string_view text = iri->as_str();
    if (text.starts_with("git+")) text.remove_prefix(4);
    std::vector<std::expected<project::GitProject, project::GitProjectError>> candidates;
    // A failure to make the project is stored as the item itself, so the outcome is still resolved
    // and the error shows when the candidate is taken.
    candidates.push_back(project::git_project_new(text));
    return GitOutcome(GitOutcome::Resolved{GitResolver::Candidates(std::move(candidates))});
}

ResolveResult<GitResolver> GitResolver::resolve(const ResolvableUsage& usage) const { return iri_to_git_url(usage); }

} // namespace bundra::resolve
