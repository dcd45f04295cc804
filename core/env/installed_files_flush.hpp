#pragma once

#include "core/env/env_manifest_stage.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <expected>

namespace bundra::env {

// Puts the copies the stage placed since the last call on the disk before `env.toml` records
// them, so that a power loss cannot leave the manifest naming copies whose files are empty; the
// caller commits the stage right after. The copy threads started each file's writeback as they
// wrote it. A few dozen files and directories are flushed one by one (`fdatasync` of each file,
// `fsync` of each directory of a copy and of the directory it was placed in), so that a small
// sync never waits for what other processes wrote; past that, one `syncfs` of the file system
// of `lib` costs less. On memory-only file systems (tmpfs) nothing is flushed.
std::expected<void, platform::fs::FsIoError> flush_installed_files(EnvManifestStage& stage);

} // namespace bundra::env
