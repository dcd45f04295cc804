#pragma once

#include "core/operations/index/index_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::operations {

// Adds a `.kpar` archive to the local index at `index_root` as a new version of its project:
// the archive, its `.project.json` and `.meta.json` go into a new version directory, and
// `versions.json` (highest version first) and, for a new project, `index.json` are rewritten.
// `iri` names the project when its publisher and name do not. The inner error is an
// `IndexAddError`, with a hint where the user can fix the cause.
std::expected<void, IndexError> index_add(const std::optional<std::string>& iri, std::string_view kpar_path,
                                                     std::string_view index_root);

} // namespace bundra::operations
