#pragma once

#include "cli/commands/cli_result.hpp"
#include "cli/tree/subcommands/field_operation.hpp"
#include "core/index/index_location.hpp"
#include "core/operations/lock/config_overrides.hpp"
#include "core/operations/run_context.hpp"
#include "core/project/local_src_project.hpp"
#include "platform/iri/iri.hpp"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace bundra::cli {

// What the run prepares for `info` before it looks at the locator.
struct InfoLookup {
    std::optional<std::vector<index::IndexLocation>> index_locations; // none with `--no-index`
    std::unordered_set<std::string> provided;                         // empty with `--include-std`
    operations::ProjectOverrides overrides;
};

// `info --iri` (or an automatic locator that is an IRI) without a field command.
CliResult cli_info_resolve(const platform::iri::Iri& iri, InfoLookup lookup, operations::RunContext context,
                           const operations::RunResources& resources);

// The same with a field command: shows the field or refuses an edit of a remote project.
CliResult cli_info_refuse_remote(const platform::iri::Iri& iri, InfoLookup lookup, FieldOperation operation,
                                 bool numbered, operations::RunContext context, const operations::RunResources& resources);

// `info --path` (or an automatic locator that is not an IRI) without a field command.
CliResult cli_info_show_path(const std::string& path, const std::unordered_set<std::string>& provided);

// The same with a field command: shows the field or refuses an edit of an archive.
CliResult cli_info_kpar(const std::string& path, FieldOperation operation, bool numbered);

// `info` on the current project without a field command.
CliResult cli_info_show_current(const project::LocalSrcProject& project,
                                const std::unordered_set<std::string>& provided);

} // namespace bundra::cli
