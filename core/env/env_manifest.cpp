/*
 * Renders a checksum for messages, a `Src` value `ab12` as `src:ab12`, and builds an empty
 * manifest.
 */
#include "core/env/env_manifest.hpp"

#include <fmt/format.h>

namespace bundra::env {

std::string env_project_checksum_fmt(const EnvProjectChecksum& checksum) {
    return fmt::format("{}:{}", checksum.kind == EnvProjectChecksum::Kind::Kpar ? "kpar" : "src", checksum.value);
}

EnvManifest new_env_manifest() { return EnvManifest{std::string(env_manifest_version), {}}; }

} // namespace bundra::env
