#pragma once

#include "platform/semver/version.hpp"

#include <string>
#include <string_view>

namespace bundra::operations {

// The notes the index commands attach to their errors, telling the user what to run.

std::string hint_create_index(std::string_view index_root); // the root is not a directory
std::string hint_fix_json();                                // an index file does not parse
std::string hint_drop_build_metadata(const platform::semver::Version& version);
std::string hint_publisher_rules();                                 // an invalid publisher
std::string hint_name_rules();                                      // an invalid name
std::string hint_iri_not_needed();                                  // an IRI that contradicts the project
std::string hint_set_publisher(std::string_view iri_publisher);     // a package URL without a publisher
std::string hint_set_any_publisher();                               // neither an IRI nor a publisher
std::string hint_rebuild_kpar(std::string_view absolute_kpar_path); // a project below the archive's root

} // namespace bundra::operations
