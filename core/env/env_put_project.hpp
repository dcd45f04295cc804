#pragma once

#include "core/env/copy_project_into_dir.hpp"
#include "core/env/env_manifest.hpp"
#include "core/env/env_manifest_stage.hpp"
#include "core/env/env_put_error.hpp"
#include "core/env/local_directory_env.hpp"
#include "core/env/project_copy_dir.hpp"
#include "core/project/local_src_project.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace bundra::env {

// Fills the given existing, empty directory with a project's files.
using CopyIntoDir = std::function<std::expected<void, CopyProjectError>(std::string_view dir)>;

// The entry a put makes or refreshes: the identifier it is installed under, its version, and the
// checksum recorded with it.
struct EnvPutEntry {
    std::string_view iri;
    std::string_view version;
    std::optional<EnvProjectChecksum> checksum;
};

// Puts a project into the environment as `entry`: the files are copied into a private temporary
// directory first (in the environment's stage), then moved into place as a whole. The first entry
// of the same version that carries the entry's IRI gets the copy in place of its directory and is
// refreshed from the new `.project.json` (its path, identifiers and place in the list stay); otherwise a new
// directory under `lib` is made and the entry added. `env.toml` is written once, last.
//
// A failure before the move leaves the environment as it was; a failed move is undone as far
// as it can be. After the move, a failure leaves the new files in place and `env.toml` without
// an entry for them. Editable and workspace entries, and entries whose path does not lead to a
// directory of their own, are never replaced: such an install is refused before anything is
// copied.
//
// Answers the installed copy; its `nominal_path` is set only for an added entry.
std::expected<project::LocalSrcProject, EnvPutError>
env_put_project_files(LocalDirectoryEnvironment& env, EnvPutEntry entry, const CopyIntoDir& copy);

// The same within a stage: `env.toml` is written only where a directory it names is about to be
// replaced (without that entry) and when the caller commits.
std::expected<project::LocalSrcProject, EnvPutError>
env_put_project_files(EnvManifestStage& stage, EnvPutEntry entry, const CopyIntoDir& copy);

// The same with the copy's directory given: `copy` fills it, or answers how filling it ahead
// went (an install whose files were copied on another thread), at the point where the copy
// would be made.
std::expected<project::LocalSrcProject, EnvPutError>
env_put_copied_files(EnvManifestStage& stage, EnvPutEntry entry, const ProjectCopyDir& copy_dir,
                     const CopyIntoDir& copy);

// The same for a project of any kind, copied with `copy_project_into_dir`; `target` is the
// environment or a stage of it.
template <CopySource P, class Target>
std::expected<project::LocalSrcProject, EnvPutError>
env_put_project(Target& target, EnvPutEntry entry, const P& project) {
    return env_put_project_files(target, std::move(entry),
                                 [&project](std::string_view dir) {
                                     return copy_project_into_dir(project, dir, bundra::project::ProjectFileFlush::InPrivateCopy);
                                 });
}

} // namespace bundra::env
