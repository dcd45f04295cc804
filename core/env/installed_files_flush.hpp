#pragma once

#include "core/env/env_manifest_stage.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <expected>

namespace bundra::env {

// Puts the copies the stage placed since the last call on the disk before `env.toml` records
// them, so that a power loss cannot leave the manifest naming copies whose files are empty; the
// caller commits the stage right after. Only the copies' own files are waited for, never what
// other processes wrote. The copy threads started each file's writeback as they wrote it and
// waited for it before the copy counted as made; what is left depends on the file system:
// - a journal that commits in order (ext4, XFS) on the device of `env.toml`: nothing but a copy
//   copied by path, whose files are waited for here: the flush of `env.toml`'s write commits the
//   journal up to it, the copies' sizes and names with it, and empties the device's cache;
// - memory only (tmpfs): nothing;
// - any other: each file's data flushed (`fdatasync`), then each directory of the copy, then the
//   directory the copies were placed in.
std::expected<void, platform::fs::FsIoError> flush_installed_files(EnvManifestStage& stage);

} // namespace bundra::env
