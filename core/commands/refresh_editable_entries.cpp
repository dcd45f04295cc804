/*
 * Rebuilds, from the lock, the manifest entries that lie outside the environment's library
 * directory. The old ones are dropped first, so that those added afterwards do not pile up beside
 * them. Only the manifest in memory changes here.
 */
#include "core/commands/refresh_editable_entries.hpp"

#include "core/env/env_entry_dir_name.hpp"
#include "platform/fs/path.hpp"

#include <algorithm>
#include <variant>

namespace bundra::commands {

void refresh_editable_env_entries(env::LocalDirectoryEnvironment& env, const lock::Lock& lock,
                                  const config::WorkspaceInfo* workspace) {
    auto& entries = env.manifest.project;
    std::erase_if(entries, [](const env::EnvProject& e) { return !env::env_entry_in_lib_dir(e); });
    for (const lock::Project& project : lock.projects) {
        if (project.sources.empty()) continue;
        // Only the first source decides; an editable source further down the list adds no entry.
        const auto* editable = std::get_if<lock::Source::Editable>(&project.sources.front().variant);
        if (!editable) continue;
        const bool in_workspace = workspace && std::ranges::any_of(workspace->projects, [&](const auto& member) {
                                      return platform::fs::paths_equal(member.path, editable->editable);
                                  });
        // The entry has no checksum, so `installed_identifier` in the sync code does not take it
        // for an installed copy.
        entries.push_back(env::EnvProject{.publisher = project.publisher,
                                          .name = project.name,
                                          .version = project.version,
                                          .path = editable->editable,
                                          .identifiers = project.identifiers,
                                          .usages = project.usages,
                                          .editable = true,
                                          .workspace = in_workspace,
                                          .checksum = std::nullopt});
    }
}

} // namespace bundra::commands
