#pragma once

#include "core/resolve/cached_match.hpp"
#include "core/resolve/combined_candidates.hpp"
#include "core/resolve/combined_resolver_error.hpp"
#include "core/resolve/env_resolver.hpp"
#include "core/resolve/file_resolver.hpp"
#include "core/resolve/index_resolver.hpp"
#include "core/resolve/remote_resolver.hpp"
#include "core/resolve/usage_resolver.hpp"

#include <optional>

namespace bundra::resolve {

// The standard resolver: the file system, then the local environment, then the remote
// resolvers, then the package indexes. A file answer ends the search, and so does a file
// refusal; otherwise the installed projects become a cache keyed by canonical checksum, the
// first source with a usable candidate answers, and its candidates are paired with matching
// installed copies as they are handed out. A missing part counts as one that does not support
// the usage. The reasons of the parts, and the candidates skipped, reach only the debug log.
struct CombinedResolver {
    using Candidate = ResolvedProject;
    using Candidates = CombinedCandidates;
    using Error = CombinedResolverError;

    std::optional<FileResolver> file{};
    std::optional<LocalEnvResolver> local{};
    std::optional<RemoteResolver> remote{};
    std::optional<IndexResolver> index{};

    ResolveResult<CombinedResolver> resolve(const ResolvableUsage& usage) const;
    // Starts fetching what the indexes will be asked about `usage`, when the file and remote
    // parts cannot answer it first; false when an index had no room for it now, or while the
    // first index's endpoints are not known (the next fetch through the indexes learns them).
    bool prefetch(const ResolvableUsage& usage) const;
    // Only the indexes answer `usage`, and every one of them can be asked without discovery.
    bool resolves_from_requests_ahead(const ResolvableUsage& usage) const;
    // Only the indexes answer `usage`, and what each of them reads for it has come in.
    bool answered_ahead(const ResolvableUsage& usage) const;
    // Only the indexes answer `usage`, and each holds or keeps its answer: each takes it in turn.
    bool take_read_ahead(const ResolvableUsage& usage) const;
};

static_assert(UsageResolver<CombinedResolver>);

ResolveResult<CombinedResolver> combined_resolver_resolve(const CombinedResolver& resolver,
                                                          const ResolvableUsage& usage);

} // namespace bundra::resolve
