#pragma once

#include "core/model/local_src_project_files.hpp"
#include "core/operations/build/kpar_build_error.hpp"

#include <expected>
#include <string>

namespace bundra::operations {

// "{name}-{version}.kpar" from the project's `.project.json`: every character of the name that
// is not a letter or digit (Unicode alphabetic or numeric) becomes `_`; the version is kept as
// written but must hold no `/` or NUL (`UnsafeVersion`). Fails with `ProjectRead` or,
// without `.project.json`, `MissingInfo`.
std::expected<std::string, KparBuildError> default_kpar_file_name(const model::LocalSrcProject& project);

} // namespace bundra::operations
