#pragma once

#include "core/project/local_project.hpp"
#include "core/resolve/file_location_error.hpp"
#include "core/resolve/usage_resolver.hpp"

#include <optional>
#include <string>
#include <vector>

namespace bundra::resolve {

// Answers usages that point into the local file system: `file:` IRIs, and directory and
// `.kpar` paths taken against the declaring project's directory. With allowed directories, a
// path is accepted only when its canonical form lies inside one of them, so links cannot lead
// out. Resolving only makes paths canonical; whether a candidate can be read shows when it is.
struct FileResolver {
    using Candidate = project::LocalProject;
    using Candidates = CandidateList<project::LocalProject>;
    using Error = FileLocationError;

    // None: any path is accepted.
    std::optional<std::vector<std::string>> allowed_dirs{};

    ResolveResult<FileResolver> resolve(const ResolvableUsage& usage) const;
};

static_assert(UsageResolver<FileResolver>);

// A `file:` IRI gives the path as a source directory, then as an archive, neither with expected
// names; a path usage gives one candidate of its own kind that must declare the usage's
// publisher and name.
ResolveResult<FileResolver> resolve_file_usage(const FileResolver& resolver, const ResolvableUsage& usage);

} // namespace bundra::resolve
