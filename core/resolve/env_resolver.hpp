#pragma once

#include "core/env/env_lookup_error.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/index/index_entry_project.hpp"
#include "core/index/index_environment.hpp"
#include "core/index/index_protocol_error.hpp"
#include "core/project/local_src_project.hpp"
#include "core/resolve/infallible.hpp"
#include "core/resolve/usage_resolver.hpp"

#include <expected>
#include <string_view>

namespace bundra::resolve {

// The reason of an environment that holds nothing under the usage's identifier.
inline constexpr std::string_view env_lacks_project_reason = "environment does not contain this project";

// Answers a usage from what one environment holds, every version it offers under the usage's
// identifier being one candidate; the usage's version constraint is the caller's to apply.
template <class Environment>
struct EnvResolver;

// Over the local environment: every entry carrying the identifier, in manifest order, as the
// project at the entry's path. Editable and workspace entries are candidates like any other.
// Only paths are formed; no project file is touched, and nothing can fail.
template <>
struct EnvResolver<env::LocalDirectoryEnvironment> {
    using Candidate = project::LocalSrcProject;
    using Candidates = CandidateList<std::expected<project::LocalSrcProject, env::EnvLookupError>>;
    using Error = Infallible;

    env::LocalDirectoryEnvironment environment;

    ResolveResult<EnvResolver> resolve(const ResolvableUsage& usage) const;
    // As `resolve`, but every entry carrying the identifier is a candidate at its own path, so two
    // entries of one version give two copies: the installed copies a candidate is compared with,
    // each of which may be the one it equals.
    ResolveResult<EnvResolver> resolve_every_copy(const ResolvableUsage& usage) const;
};

// Over a package index: the versions the index offers for the identifier, in its order, each as
// that version's entry (fetched when read). Failing to learn the versions fails the resolution;
// failing to make one version's project is that candidate's error.
template <>
struct EnvResolver<index::IndexEnvironment> {
    using Candidate = index::IndexEntryProject;
    using Candidates = index::AvailableProjects;
    using Error = index::IndexProtocolError;

    index::IndexEnvironment environment;

    ResolveResult<EnvResolver> resolve(const ResolvableUsage& usage) const;
    // Starts fetching what `resolve` of `usage` will ask the index for; false when there is no
    // room for it now.
    bool prefetch(const ResolvableUsage& usage) const;
    // `resolve` asks only for the `versions.json` that `prefetch` starts.
    bool resolves_from_requests_ahead(const ResolvableUsage& usage) const;
    // What `resolve` of `usage` reads has come in already.
    bool answered_ahead(const ResolvableUsage& usage) const;
    // The index holds or keeps its answer for `usage`: `resolve` would ask it nothing.
    bool holds_answer(const ResolvableUsage& usage) const;
    // Takes the answer held for `usage` as `resolve` would (see IndexEnvironment::take_read_ahead).
    bool take_read_ahead(const ResolvableUsage& usage) const;
};

using LocalEnvResolver = EnvResolver<env::LocalDirectoryEnvironment>;
using IndexEnvResolver = EnvResolver<index::IndexEnvironment>;

static_assert(UsageResolver<LocalEnvResolver>);
static_assert(UsageResolver<IndexEnvResolver>);

ResolveResult<LocalEnvResolver> env_resolver_resolve(const LocalEnvResolver& resolver, const ResolvableUsage& usage);
ResolveResult<IndexEnvResolver> env_resolver_resolve(const IndexEnvResolver& resolver, const ResolvableUsage& usage);

} // namespace bundra::resolve
