/*
 * Points a new project at the archive, finds its root, then opens it.
 */
#include "core/operations/index/local_kpar_open.hpp"

namespace bundra::operations {

std::expected<project::LocalKparProject, project::LocalKparError> open_local_kpar_guess_root(std::string archive_path) {
    auto project = project::fs_create_temp_dir(std::move(archive_path));
    if (!project) return std::unexpected(project::LocalKparError::Io{std::move(project.error())});
    // Set before `open_archive`, so the open already works with a searched root instead of a given
    // one.
    project->root = project::KparRoot::find();
    if (auto opened = project->open_archive(); !opened) return std::unexpected(std::move(opened.error()));
    return std::move(*project);
}

} // namespace bundra::operations
