#pragma once

#include "core/env/env_manifest.hpp"

#include <optional>
#include <string_view>

namespace bundra::env {

// The manifest of an `env.toml` in exactly the layout `write_env_toml` writes, read without
// building a document; none for any other text, which the full reader then reads (and faults
// there, with their positions). What it reads is what the full reader would read from the same
// text, before the checks of the version and the paths. Every byte is read
// as it goes, so a text it reads is valid UTF-8.
std::optional<EnvManifest> read_generated_env_toml(std::string_view text);

} // namespace bundra::env
