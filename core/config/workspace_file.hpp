#pragma once

#include "core/config/workspace_file_error.hpp"
#include "core/config/workspace_info.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::config {

inline constexpr std::string_view kWorkspaceFileName = ".workspace.json";

// Reads and validates `.workspace.json` in `root`, streaming it from the open file.
std::expected<LocalWorkspace, WorkspaceFileError> read_workspace_file(std::string root);

// Parses every identifier, then the metamodel; the first IRI that does not parse fails. A
// metamodel other than the KerML or SysML one of release 20250201 is only warned about.
std::expected<WorkspaceInfo, WorkspaceValidationError> validate_workspace_info(WorkspaceInfoRaw raw);

} // namespace bundra::config
