/*
 * Composes the default archive path purely from its arguments and the project's file name.
 */
#include "cli/commands/build_output_path.hpp"

#include "core/operations/build/kpar_file_name.hpp"

#include <filesystem>

namespace bundra::cli {

std::expected<std::string, bundra::operations::KparBuildError>
default_build_output_path(const std::string& project_root, const std::optional<std::string>& workspace_root,
                          const std::string& base) {
    // The workspace root wins over `base`: with root `/ws` the archive goes to `/ws/output`,
    // wherever the project lies.
    const std::filesystem::path directory = std::filesystem::path(workspace_root.value_or(base)) / "output";
    auto file_name = bundra::operations::default_kpar_file_name(model::LocalSrcProject{project_root});
    if (!file_name) return std::unexpected(std::move(file_name.error()));
    return (directory / *file_name).string();
}

} // namespace bundra::cli
