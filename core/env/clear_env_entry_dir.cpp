/*
 * Reduces an entry path to plain names, opens the directory they lead to from the held environment
 * directory, and hands the open descriptor to the shared clearing walk. The path is judged before
 * the file system is touched, so a refusal changes nothing. Past that check the result is success,
 * even when the directory cannot be opened.
 */
#include "core/env/clear_env_entry_dir.hpp"

#include "core/env/clear_dir_contents.hpp"
#include "core/env/env_entry_descent.hpp"
#include "core/env/log_targets.hpp"
#include "core/model/local_src_absolute_path.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

#include <string>
#include <vector>

namespace bundra::env {
namespace {

// The names the path descends through below the environment directory, `.` and `..` applied.
std::expected<std::vector<std::string>, ClearEnvEntryError> entry_names(std::string_view entry_path) {
    auto relative = model::local_src_absolute_path("", entry_path);
    if (!relative) return std::unexpected(ClearEnvEntryError::Path{std::move(relative.error())});
    std::vector<std::string> names;
    for (const auto& component : platform::fs::components(*relative))
        names.emplace_back(component.text);
    // Tested on the reduced names, so `./lib` and `a/..` are refused too, while `lib/a` has two
    // names and passes.
    if (names.empty() || (names.size() == 1 && names.front() == "lib"))
        return std::unexpected(ClearEnvEntryError::NotAnEntryDir{std::string(entry_path)});
    return names;
}

} // namespace

std::expected<void, ClearEnvEntryError> clear_env_entry_dir(const platform::fs::HeldDir& env_dir,
                                                            std::string_view entry_path) {
    auto names = entry_names(entry_path);
    if (!names) return std::unexpected(std::move(names.error()));
    auto dir = descend_env_entry_path(env_dir, *names);
    if (!dir) {
        platform::log::warn(log_targets::local_directory_utils, "failed to read directory entries for `{}`: {}",
                            dir.error().path, dir.error().error.to_string());
        return {};
    }
    std::string path = env_dir.path();
    for (const std::string& name : *names)
        path = platform::fs::join(path, name);
    // The walk takes over the descriptor and closes it, hence `release`; `path` only labels its
    // records.
    clear_opened_dir_contents(dir->release(), path);
    return {};
}

} // namespace bundra::env
