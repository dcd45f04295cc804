#pragma once

#include "core/project/local_kpar_project.hpp"

#include <expected>
#include <string>

namespace bundra::operations {

// Opens an archive file as a project rooted at the directory of its first `.project.json`,
// with a new temporary directory for extracted members. The project comes back opened: its
// archive, located root, size and digest are at hand.
std::expected<project::LocalKparProject, project::LocalKparError> open_local_kpar_guess_root(std::string archive_path);

} // namespace bundra::operations
