#pragma once

#include "core/env/env_manifest.hpp"
#include "core/project/stored_checksum.hpp"

namespace bundra::env {

// How an environment entry records a project's stored checksum: a source project's under
// `src_cksum`, an archive's under `kpar_cksum`.
EnvProjectChecksum env_checksum_of(const project::StoredChecksum& checksum);

} // namespace bundra::env
