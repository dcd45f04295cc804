#pragma once

#include "core/env/env_manifest.hpp"
#include "core/env/env_metadata_read_error.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/held_dir.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace bundra::env {

// An open local environment: its directory (absolute and canonical) and its manifest as read,
// plus the changes made in memory since. The operations that change it write `env.toml` back.
struct LocalDirectoryEnvironment {
    std::string root{};
    EnvManifest manifest{};
    // The text `env.toml` held when read, where it is exactly the writer's text of the manifest
    // then read; empty otherwise. Not kept up to date: see `update_env_toml_file`.
    std::string written_text{};
    // The directory itself, held open once it has been checked (`hold_env_dir`): everything an
    // operation then reads, writes or removes in it goes through this one descriptor, whatever
    // the names above it become meanwhile. Shared by the copies of the value.
    std::shared_ptr<const platform::fs::HeldDir> held{};
};

// Opens the environment directory at `path`: canonicalises it, warns about an obsolete
// environment beside it, and reads its `env.toml`, a link there followed only within the
// directory (one leading elsewhere is refused, unread). Nothing is created or written; a
// directory without `env.toml` is not an environment.
std::expected<LocalDirectoryEnvironment, EnvMetadataReadError> open_local_env(std::string_view path);

// The project's own environment directory `path` (its `.bundra`) as an absolute path whose parent
// is canonical and whose own name is kept: a `.bundra` that is a symbolic link is then still seen
// as one by the install checks, which confine it to the project's write roots. (An environment a
// caller names is opened canonical, wherever it lies.) Fails as canonicalising `path` fails.
platform::fs::FsResult<std::string> env_root_path(std::string_view path);

// Parses the text of the `env.toml` at `path`; a failure names that path.
std::expected<EnvManifest, EnvMetadataReadError> parse_env_toml_with_path(std::string path, std::string text);

// The most `env.toml` is read to: a larger file is no manifest this program wrote.
inline constexpr std::uint64_t kMaxEnvTomlBytes = std::uint64_t{64} << 20;

// `env.toml` in the environment directory `root`.
std::string env_toml_path(std::string_view root);

} // namespace bundra::env
