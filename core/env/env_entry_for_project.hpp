#pragma once

#include "core/env/env_manifest.hpp"
#include "core/env/local_env_error.hpp"
#include "core/model/project_usage.hpp"
#include "core/project/local_src_project.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace bundra::env {

// The IRI an environment entry records for a usage: a resource usage's IRI as written, the
// project IRI of a directory or archive usage whose publisher and name are both given, else
// nothing.
std::optional<std::string> usage_env_iri(const model::InterchangeProjectUsageRaw& usage);

// The entry `info` makes, without a path, a checksum or identifiers.
EnvProject env_entry_of_info(model::InterchangeProjectInfoRaw info);

// The entry of a project directory that installation has just placed in the environment, read
// from disk, with no identifiers yet. The project's `nominal_path` (its path as the entry
// records it) must be set.
std::expected<EnvProject, LocalEnvError> read_env_entry_of_project(const project::LocalSrcProject& project,
                                                                   std::optional<EnvProjectChecksum> checksum);

// Gives `entry` the identifiers it lacks, in the given order.
void add_missing_identifiers(EnvProject& entry, const std::vector<std::string>& identifiers);

// Records the project directory that installation has just placed in the environment, read from
// disk, as an entry of `manifest` under `identifiers`. An entry of the same version text that
// already shares an identifier takes the new identifiers instead of a second entry being added.
// The project's `nominal_path` (its path as the entry records it) must be set. Fails before the
// manifest changes; the caller writes `env.toml` afterwards.
std::expected<void, LocalEnvError> env_entry_for_project(EnvManifest& manifest, std::vector<std::string> identifiers,
                                                         const project::LocalSrcProject& project,
                                                         std::optional<EnvProjectChecksum> checksum);

} // namespace bundra::env
