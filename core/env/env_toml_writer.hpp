#pragma once

#include "core/env/env_manifest.hpp"
#include "core/env/local_directory_env.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/held_dir.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::env {

// The canonical text of `env.toml`, built from the manifest alone: the same manifest always
// gives the same bytes, and nothing a person added by hand survives.
std::string write_env_toml(const EnvManifest& manifest);

// Whether `text` is exactly `write_env_toml(manifest)`, found by walking it along the layout
// without rendering it (what a sync that changed nothing checks).
bool env_toml_text_is(std::string_view text, const EnvManifest& manifest);

// Replaces the environment's `env.toml` with its manifest's text. The file is replaced whole
// (written beside it, then renamed), so a failed write leaves the previous file readable. All of
// it happens in the held environment directory (`env.held`, else held afresh).
std::expected<void, platform::fs::FsIoError> write_env_toml_file(const LocalDirectoryEnvironment& env);

// As above, in the held environment directory `dir`, `root` being its path (what failures name).
std::expected<void, platform::fs::FsIoError> write_env_toml_in(const platform::fs::HeldDir& dir, std::string_view root,
                                                               const EnvManifest& manifest);

// As `write_env_toml_file`, but leaves the file untouched (not even replaced by the same bytes)
// when it already holds the manifest's text, so an operation that changed nothing writes nothing.
// Either way the temporaries that killed writers of the file left are removed.
// `manifest_as_read`: the caller knows the manifest is still the one read with `env.written_text`,
// so a file holding those bytes holds the manifest's text.
std::expected<void, platform::fs::FsIoError> update_env_toml_file(const LocalDirectoryEnvironment& env,
                                                                  bool manifest_as_read = false);

} // namespace bundra::env
