#pragma once

#include "core/env/env_manifest_stage.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <expected>

namespace bundra::env {

// Puts the files installed into the environment on the disk before `env.toml` records them, so
// that a power loss cannot leave the manifest naming copies whose files are empty: one `syncfs`
// of the file system of `lib` as the stage holds it (of the environment directory's where the
// stage placed nothing in `lib`). Cheaper than a flush of each file on the copy threads.
std::expected<void, platform::fs::FsIoError> flush_installed_files(EnvManifestStage& stage);

} // namespace bundra::env
