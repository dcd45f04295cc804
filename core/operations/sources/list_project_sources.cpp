/*
 * Reads a project's metadata, validates it, then resolves the paths it names against the project
 * directory. Each step returns its own error as a ListSourcesError, and a failure discards the
 * paths gathered so far.
 */
#include "core/operations/sources/list_project_sources.hpp"

#include "core/config/project_write_roots.hpp"
#include "core/env/meta_checksum_paths.hpp"
#include "core/model/local_src_absolute_path.hpp"
#include "core/model/project_metadata_conversion.hpp"

namespace bundra::operations {

std::expected<std::vector<std::string>, ListSourcesError>
list_project_sources(const project::LocalSrcProject& project) {
    auto files = model::read_local_src_project(project, config::project_write_roots);
    if (!files) return std::unexpected(ListSourcesError(std::move(files.error())));
    const auto& meta = files->second;
    // Missing metadata counts as success with no sources, unlike a failed read above.
    if (!meta) return std::vector<std::string>{};
    // Validation comes before the paths are taken from the metadata, so the loop works on
    // validated content.
    if (auto valid = model::validate_project_metadata(*meta); !valid)
        return std::unexpected(ListSourcesError(std::move(valid.error())));
    std::vector<std::string> paths;
    for (const std::string& relative : env::meta_checksum_paths(*meta)) {
        auto path = model::local_src_absolute_path(project.project_path, relative);
        if (!path) return std::unexpected(ListSourcesError(std::move(path.error())));
        paths.push_back(std::move(*path));
    }
    return paths;
}

} // namespace bundra::operations
