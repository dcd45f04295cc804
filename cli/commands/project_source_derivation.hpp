#pragma once

#include "cli/tree/options/project_source_options.hpp"
#include "cli/tree/options/resolution_option_args.hpp"
#include "core/config/config.hpp"
#include "core/operations/run_context.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::cli {

// The path to record for a local source option: as typed when it is relative and the command
// runs in the project directory, else the canonical path relative to the project directory
// (which must then not be the project itself).
std::expected<std::string, platform::ErrorPtr> relativize_source_path(std::string path, const std::string& project_dir,
                                                                      const std::string& current_dir);

// The project source that `add`'s source option names, or none without one. Fails before
// anything is written: a path that cannot be examined or related, a URL that does not resolve.
std::expected<std::optional<config::OverrideSource>, platform::ErrorPtr>
derive_project_source(const ProjectSourceOptions& options, const ResolutionOptions& resolution,
                      const config::Config& config, const std::string& project_dir, const operations::RunContext& context,
                      const operations::RunResources& resources);

} // namespace bundra::cli
