#pragma once

#include "core/config/config.hpp"
#include "core/operations/lock/lock_request.hpp"
#include "core/operations/lock/override_project.hpp"
#include "core/operations/lock/resolution_options.hpp"
#include "core/operations/run_context.hpp"
#include "core/project/memory_project.hpp"
#include "core/resolve/combined_resolver.hpp"
#include "core/resolve/flattened_resolver.hpp"
#include "core/resolve/memory_resolver.hpp"
#include "core/resolve/priority_resolver.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <string>

namespace bundra::operations {

using OverrideResolver = resolve::MemoryResolver<OverrideProject>;
using ProvidedResolver = resolve::MemoryResolver<project::MemoryProject>;

// Configured overrides first, then the provided projects, then the standard resolver.
using CommandResolver = resolve::FlattenedResolver<resolve::PriorityResolver<
    OverrideResolver, resolve::PriorityResolver<ProvidedResolver, resolve::CombinedResolver>>>;

// The index locations of a resolving command: none with `--no-index`, else the configuration's
// and the options' locations around the built-in default index.
std::expected<std::optional<std::vector<index::IndexLocation>>, platform::ErrorPtr>
command_index_locations(const ResolutionOptions& options, const config::Config& config);

// The resolver of `lock`, of the lock of `sync`, `add` and `remove`. Reads no file and opens no
// connection; fails on a bad index location, override source or override identifier.
// Configured override paths are read against `project_root`.
std::expected<CommandResolver, platform::ErrorPtr>
build_command_resolver(const ResolutionOptions& options, const config::Config& config, const std::string& project_root,
                       const LockServices& services);

} // namespace bundra::operations
