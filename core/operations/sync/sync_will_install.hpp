#pragma once

#include "core/env/env_manifest_stage.hpp"
#include "core/env/sync_error.hpp"
#include "core/lock/lock.hpp"
#include "core/operations/provided_projects.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

namespace bundra::operations {

// An entry of the environment that stands for a locked project: the identifier it is installed
// under and its position among the stage's entries.
struct InstalledEntry {
    std::string_view identifier;
    std::size_t position;
};

// The entry under which `project` is already installed with a checksum its lockfile recorded.
// Only the first entry of the identifier and version is compared.
std::optional<InstalledEntry> installed_entry(const lock::Project& project, const env::EnvManifestStage& stage);
// The same, given where the stage finds the project's first identifier at its version
// (`stage.find`), asked of already.
std::optional<InstalledEntry> installed_entry(const lock::Project& project, const env::EnvManifestStage& stage,
                                              std::optional<std::size_t> first_found);
std::optional<std::string_view> installed_identifier(const lock::Project& project, const env::EnvManifestStage& stage);

// Nothing when the project is not provided; otherwise whether its locked version is.
std::optional<std::expected<std::string_view, env::SyncError>> provided_check(const lock::Project& project,
                                                                              const ProvidedProjects& provided);

// Whether the sync may keep an installed entry for `project` rather than install it.
bool may_keep_installed(const lock::Project& project, const ProvidedProjects& provided);

// Whether the sync installs `project`, given the identifier it is installed under, if any.
bool needs_install(const lock::Project& project, const ProvidedProjects& provided,
                   std::optional<std::string_view> installed);

// Whether the sync installs `project` from its sources into the environment `stage` stands
// for: neither provided nor installed already with a checksum its lockfile recorded.
bool sync_will_install(const lock::Project& project, const env::EnvManifestStage& stage,
                       const ProvidedProjects& provided);

} // namespace bundra::operations
