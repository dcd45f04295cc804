/*
 * Turns paths typed on the command line into the paths a project records, keeping their order. The
 * first failing path ends the run with its error and no partial list. The caller must have made
 * sure that context.project is set.
 */
#include "cli/commands/source_paths.hpp"

#include "core/project/project_relative_path.hpp"
#include "platform/fs/fs_ops.hpp"

#include <fmt/format.h>

namespace bundra::cli {
namespace {

std::expected<void, platform::ErrorPtr> require_regular_file(const std::string& typed) {
    auto is_file = platform::fs::fs_is_file(typed);
    // A failed lookup keeps its I/O error, apart from the plain message for a path that is missing
    // or a directory.
    if (!is_file) return std::unexpected(platform::make_error<platform::fs::FsIoError>(std::move(is_file.error())));
    if (!*is_file)
        return std::unexpected(
            platform::make_error<platform::MessageError>(fmt::format("`{}` does not exist or is not a file", typed)));
    return {};
}

} // namespace

std::expected<std::vector<std::string>, platform::ErrorPtr> project_source_paths(
    const std::vector<std::filesystem::path>& paths, const operations::RunContext& context, SourcePathCheck check) {
    std::vector<std::string> sources;
    sources.reserve(paths.size());
    for (const auto& path : paths) {
        std::string typed = path.string();
        if (check == SourcePathCheck::ExistingFile) {
            // Must run before typed is moved from below.
            if (auto found = require_regular_file(typed); !found) return std::unexpected(std::move(found.error()));
        }
        auto relative = project::make_path_absolute(context.project->project_path, std::move(typed));
        if (!relative)
            return std::unexpected(platform::make_error<model::ProjectRelativePathError>(std::move(relative.error())));
        sources.push_back(std::move(*relative));
    }
    return sources;
}

} // namespace bundra::cli
