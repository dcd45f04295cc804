/*
 * Maps command-line source paths to project-relative ones, one result for each input and in the
 * same order.
 */
#include "bundra/commands/source_paths.hpp"

#include "platform/fs/path.hpp"

namespace bundra::cli {

std::vector<std::string> project_source_paths(const std::vector<std::filesystem::path>& paths,
                                              const RunContext& context) {
    std::vector<std::string> sources;
    sources.reserve(paths.size());
    for (const auto& path : paths) {
        const std::string absolute = platform::fs::join(context.current_dir, path.string());
        // The run must already have a project here, since `context.project` is dereferenced
        // without a test.
        auto relative = platform::fs::strip_prefix(absolute, context.project->project_path);
        sources.push_back(relative ? std::move(*relative) : path.string());
    }
    return sources;
}

} // namespace bundra::cli
