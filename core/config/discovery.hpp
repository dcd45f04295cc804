#pragma once

#include "core/config/workspace_file.hpp"

#include "platform/fs/fs_ops.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::config {

// The nearest directory from `start` upwards that holds `.project.json` or `.meta.json` as a
// regular file or a link, exactly as the walk reached it (never canonicalised). Its project is
// read as a local source project with the nominal path `.`.
platform::fs::FsResult<std::optional<std::string>> discover_project(std::string_view start);

// The nearest directory from `start` upwards that holds `.workspace.json` (a regular file or a
// link), read and validated; its links are read only within that directory.
// A broken workspace file ends the search; no higher one is looked for.
std::expected<std::optional<LocalWorkspace>, WorkspaceFileError> discover_workspace(std::string_view start);

} // namespace bundra::config
