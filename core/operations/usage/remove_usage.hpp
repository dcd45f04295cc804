#pragma once

#include "core/model/local_src_project_files.hpp"
#include "core/model/project_usage.hpp"
#include "core/operations/usage/remove_error.hpp"

#include <expected>
#include <string_view>
#include <vector>

namespace bundra::operations {

// Takes every resource usage whose resource text equals `iri` byte for byte (callers expand a
// short form and normalise first) out of the project's `.project.json` and gives them in
// declaration order. When there is none, a path usage named by `iri` is reported as typed, else
// the usage as not found; the file is then left as it was.
std::expected<std::vector<model::InterchangeProjectUsageRaw>, RemoveError>
remove_usage(const model::LocalSrcProject& project, std::string_view iri);

// Takes every directory and `.kpar` path usage with this publisher and name (exact texts) out of
// the project's `.project.json` and gives them in declaration order.
std::expected<std::vector<model::InterchangeProjectUsageRaw>, RemoveError>
remove_typed_usage(const model::LocalSrcProject& project, std::string_view publisher, std::string_view name);

} // namespace bundra::operations
