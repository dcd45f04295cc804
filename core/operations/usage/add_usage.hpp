#pragma once

#include "core/operations/usage/add_error.hpp"
#include "core/model/local_src_project_files.hpp"
#include "core/model/project_usage.hpp"

#include <expected>

namespace bundra::operations {

// Adds `usage` to the `usage` list of the project's `.project.json`, or merges it into the first
// usage of the same form that names the same project (a resource by its text, a path usage by
// publisher and name, or else by path), with a warning at `bundra_core::commands::add`. The usage
// is checked first and compared and stored in its normalised form. True when `.project.json`
// was written; false when the usage was already there and nothing changed. A failure leaves
// the file as it was.
std::expected<bool, AddError> add_usage(const model::LocalSrcProject& project,
                                                   const model::InterchangeProjectUsageRaw& usage);

} // namespace bundra::operations
