#pragma once

#include "core/env/env_manifest.hpp"
#include "core/env/env_metadata_parse_error.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::env {

// Reads the text of an `env.toml`. The first fault stops the read, in this order: TOML syntax,
// shape and types (keys in document order, then the missing required keys of each table), the
// format version, then the paths of the non-editable entries, which must stay inside the
// environment directory.
std::expected<EnvManifest, EnvMetadataParseError> parse_env_toml(std::string text);

struct EnvTomlRead {
    EnvManifest manifest;
    // `text` itself when it is exactly what `write_env_toml` gives `manifest` (it is in the
    // writer's layout, which holds nothing the writer would write differently); empty otherwise.
    std::string written_text;
};

// As `parse_env_toml`, handing the text back where the writer would write it so.
std::expected<EnvTomlRead, EnvMetadataParseError> read_env_toml(std::string text);
// The same, given what reading `text` in the writer's layout gave (`read_generated_env_toml`).
std::expected<EnvTomlRead, EnvMetadataParseError> read_env_toml(std::string text, std::optional<EnvManifest> generated);

} // namespace bundra::env
