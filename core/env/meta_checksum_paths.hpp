#pragma once

#include "core/model/project_metadata.hpp"

#include <string>
#include <vector>

namespace bundra::env {

// The project-relative paths of the source files that `.meta.json` names: every key of
// `checksum`, then every file of `index`, each once at its first place. The paths are kept as
// written; whoever joins them under a directory confines them.
std::vector<std::string> meta_checksum_paths(const model::InterchangeProjectMetadataRaw& metadata);

} // namespace bundra::env
