#include "core/operations/sync/refresh_editable_entries.hpp"

#include "core/env/env_entry_dir_name.hpp"
#include "core/env/env_entry_queries.hpp"
#include "core/project/relative_path_between.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <algorithm>
#include <variant>

namespace bundra::operations {
namespace {

// The working project's own entry is locked as `.`, which names the project's directory only
// from there; seen from the directory holding the environment (a workspace's, for a member) it
// is that directory's relative path. Every other editable text is already relative to the base
// of the lock's paths and is kept as written.
bool names_locked_project_itself(std::string_view editable) {
    const auto parts = platform::fs::components(editable);
    return std::ranges::all_of(parts, [](const auto& c) { return c.kind == platform::fs::Component::Kind::CurDir; });
}

std::string entry_path_of(std::string_view editable, std::string_view project_root, std::string_view env_base) {
    if (!names_locked_project_itself(editable)) return std::string(editable);
    auto canonical_root = platform::fs::fs_canonicalize(project_root);
    const std::string root = canonical_root ? std::move(*canonical_root) : std::string(project_root);
    if (platform::fs::paths_equal(root, env_base)) return std::string(editable);
    auto relative = project::relative_path_between(root, env_base);
    return relative ? std::move(*relative) : std::string(editable);
}

// A locked project whose first source is editable, and the path and workspace mark of its entry.
struct EditablePlace {
    const lock::Project* project;
    std::string path;
    bool in_workspace;
};

// Whether `entry` is the one rebuilt for `place`.
bool is_rebuilt_entry(const env::EnvProject& entry, const EditablePlace& place) {
    const lock::Project& project = *place.project;
    return entry.editable && entry.workspace == place.in_workspace && !entry.checksum && entry.path == place.path &&
           entry.publisher == project.publisher && entry.name == project.name && entry.version == project.version &&
           entry.identifiers == project.identifiers && entry.usages == project.usages;
}

// Whether the entries outside `lib` are the rebuilt ones already: the last ones, in order.
bool holds_rebuilt_entries(const std::vector<env::EnvProject>& entries, const std::vector<EditablePlace>& places) {
    if (places.size() > entries.size()) return false;
    const std::size_t first = entries.size() - places.size();
    for (std::size_t position = 0; position < first; ++position)
        if (!env::env_entry_in_lib_dir(entries[position])) return false;
    for (std::size_t i = 0; i < places.size(); ++i)
        if (env::env_entry_in_lib_dir(entries[first + i]) || !is_rebuilt_entry(entries[first + i], places[i]))
            return false;
    return true;
}

} // namespace

bool refresh_editable_entries(std::vector<env::EnvProject>& entries, std::string_view env_base,
                              const std::vector<lock::Project>& projects, std::string_view project_root,
                              const config::WorkspaceInfo* workspace) {
    std::vector<EditablePlace> places;
    for (const lock::Project& project : projects) {
        if (project.sources.empty()) continue;
        const auto* editable = std::get_if<lock::Source::Editable>(&project.sources.front().variant);
        if (!editable) continue;
        std::string path = entry_path_of(editable->editable, project_root, env_base);
        const bool in_workspace = workspace && std::ranges::any_of(workspace->projects, [&](const auto& member) {
                                      return platform::fs::paths_equal(member.path, path);
                                  });
        places.push_back({&project, std::move(path), in_workspace});
    }
    if (holds_rebuilt_entries(entries, places)) return false;
    std::erase_if(entries, [](const env::EnvProject& e) { return !env::env_entry_in_lib_dir(e); });
    for (EditablePlace& place : places) {
        const lock::Project& project = *place.project;
        entries.push_back(env::EnvProject{.publisher = project.publisher,
                                          .name = project.name,
                                          .version = project.version,
                                          .path = std::move(place.path),
                                          .identifiers = project.identifiers,
                                          .usages = project.usages,
                                          .editable = true,
                                          .workspace = place.in_workspace,
                                          .checksum = std::nullopt});
    }
    return true;
}

} // namespace bundra::operations
