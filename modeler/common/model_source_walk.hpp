#pragma once

#include "modeler/common/glob.hpp"
#include "modeler/common/model_source_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::common {

using SourceResult = std::expected<void, ModelSourceError>;

// Whether a file name ends in exactly `.sysml` or `.kerml`.
bool has_model_extension(std::string_view path);

// Adds the model files below `directory`: hidden entries are skipped and hidden directories
// not entered, links are listed as walked and never followed, ignore files mean nothing.
SourceResult collect_model_files_in_dir(const std::string& directory, std::vector<std::string>& files);

// Adds the model files below `canonical_root` that `glob` matches, entering only the
// directories its directory expression accepts.
SourceResult collect_glob_matches(const CompiledGlob& glob, const std::string& canonical_root,
                                  std::vector<std::string>& files);

} // namespace quarve::common
