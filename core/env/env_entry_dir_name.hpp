#pragma once

#include "core/env/env_manifest.hpp"
#include "platform/iri/iri.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::env {

// Whether the entry's path lies under `lib`: its first component is the name `lib`.
bool env_entry_in_lib_dir(const EnvProject& entry);

// The path, relative to the environment directory, of the directory for a new entry:
// "lib/" and the normalised IRI, "_" and the version's slug, with a counter ("1_", "2_", …)
// before the slug while an entry under `lib` already ends in that name. Only the manifest
// counts, never the disk.
std::string env_project_dir_name(const std::vector<EnvProject>& entries, const platform::iri::Iri& iri,
                                 std::string_view version);

// The same, with the names in use given as a lookup.
std::string env_project_dir_name(const std::function<bool(std::string_view)>& name_taken,
                                 const platform::iri::Iri& iri, std::string_view version);

} // namespace bundra::env
