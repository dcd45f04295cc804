#pragma once

#include "core/config/config.hpp"
#include "core/operations/lock/override_project.hpp"
#include "core/operations/run_context.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace bundra::operations {

// The projects one identifier of a `project` entry stands for, in source order. The identifier
// is kept as written (checked to be an IRI, not normalised).
struct ProjectOverride {
    std::string identifier;
    std::vector<OverrideProject> projects;
};

// One entry per identifier of every `project` entry, in order; nothing merged.
using ProjectOverrides = std::vector<ProjectOverride>;

// The projects of one `project` entry's sources. Paths are joined onto `base_dir` (an absolute
// path replaces it); an `editable` source is recorded under its path as written. Builds nothing
// that touches disk or network. Fails on the first URL or git URL that does not parse.
std::expected<std::vector<OverrideProject>, platform::ErrorPtr>
build_override_projects(const config::ConfigProject& entry, const std::string& base_dir, const RunResources& resources);

// The override projects of all `project` entries; fails on the first bad source or identifier.
std::expected<ProjectOverrides, platform::ErrorPtr>
build_config_overrides(const std::vector<config::ConfigProject>& entries, const std::string& base_dir,
                       const RunResources& resources);

} // namespace bundra::operations
