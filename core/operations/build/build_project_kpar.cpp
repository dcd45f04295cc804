/*
 * Both entry points hand the archive work to build_kpar and differ in what they feed it. The
 * workspace build works out the metamodel once, then takes the listed projects one after another:
 * it derives a file name from the project's own info, builds the archive and collects the result.
 */
#include "core/operations/build/build_project_kpar.hpp"

#include "core/operations/build/kpar_file_name.hpp"
#include "platform/fs/path.hpp"

namespace bundra::operations {

std::expected<project::LocalKparProject, KparBuildError> build_project_kpar(const project::LocalSrcProject& project,
                                                                            const std::string& output_path,
                                                                            const KparBuildOptions& options) {
    return build_kpar(project, output_path, options, std::nullopt);
}

std::expected<std::vector<project::LocalKparProject>, KparBuildError>
build_workspace_kpars(const std::string& workspace_root, const config::WorkspaceInfo& workspace,
                      const std::string& output_dir, const KparBuildOptions& options) {
    // Stays empty when the workspace has no `meta` or its `meta` sets no metamodel, which gives
    // build_kpar the same argument as a single project build.
    std::optional<std::string> metamodel;
    if (workspace.meta && workspace.meta->metamodel) metamodel = workspace.meta->metamodel->as_str();
    std::vector<project::LocalKparProject> built;
    built.reserve(workspace.projects.size());
    for (const auto& entry : workspace.projects) {
        const auto project = project::LocalSrcProject::at(platform::fs::join(workspace_root, entry.path));
        // Named before building, so a project whose info or version is refused ends the run before
        // its archive is begun.
        auto file_name = default_kpar_file_name(project);
        if (!file_name) return std::unexpected(std::move(file_name.error()));
        auto archive = build_kpar(project, platform::fs::join(output_dir, *file_name), options, metamodel);
        if (!archive) return std::unexpected(std::move(archive.error()));
        built.push_back(std::move(*archive));
    }
    return built;
}

} // namespace bundra::operations
