#pragma once

#include "core/project/local_kpar_error.hpp"
#include "core/project/lock_source.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::project {

// The `kpar_path` a local archive records in the lockfile: its nominal path verbatim, else the
// archive's path relative to the workspace root (or, without one, the project root).
std::expected<std::string, LocalKparError> local_kpar_lock_path(const std::optional<std::string>& nominal_path,
                                                                const std::string& archive_path,
                                                                const LockContext& context);

} // namespace bundra::project
