/*
 * Holds a project's folder and its `versions.json` beneath the index root, telling a missing
 * folder apart from a real failure.
 */
#include "core/operations/index/index_versions_target.hpp"

#include "core/index/index_file_urls.hpp"
#include "core/operations/index/index_add_targets.hpp"
#include "platform/fs/path.hpp"

#include <cerrno>

namespace bundra::operations {

std::expected<std::optional<IndexVersionsTarget>, platform::fs::FsIoError>
hold_index_versions_target(const platform::fs::HeldDir& index_root, std::string_view project_path) {
    auto project_dir = hold_index_dir(index_root, project_path);
    // Must precede the general check, which would turn a missing folder into an error.
    if (!project_dir && project_dir.error().error().raw_os_error() == ENOENT) return std::nullopt;
    if (!project_dir) return std::unexpected(std::move(project_dir.error()));
    // Resolved from the index root again, for example as `acme/wheel/versions.json`, not from the
    // folder just held.
    auto versions_json = hold_index_entry(index_root, platform::fs::join(project_path, index::kVersionsJsonName));
    if (!versions_json) return std::unexpected(std::move(versions_json.error()));
    return IndexVersionsTarget{std::move(*project_dir), std::move(*versions_json)};
}

} // namespace bundra::operations
