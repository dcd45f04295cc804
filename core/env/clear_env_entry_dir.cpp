#include "core/env/clear_env_entry_dir.hpp"

#include "core/env/clear_dir_contents.hpp"
#include "core/env/log_targets.hpp"
#include "core/model/local_src_absolute_path.hpp"
#include "platform/error/io_error.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/logger.hpp"

#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace bundra::env {
namespace {

// The names the path descends through below the environment directory, `.` and `..` applied.
std::expected<std::vector<std::string>, ClearEnvEntryError> entry_names(std::string_view entry_path) {
    auto relative = model::local_src_absolute_path("", entry_path);
    if (!relative) return std::unexpected(ClearEnvEntryError::Path{std::move(relative.error())});
    std::vector<std::string> names;
    for (const auto& component : platform::fs::components(*relative))
        names.emplace_back(component.text);
    if (names.empty() || (names.size() == 1 && names.front() == "lib"))
        return std::unexpected(ClearEnvEntryError::NotAnEntryDir{std::string(entry_path)});
    return names;
}

} // namespace

std::expected<void, ClearEnvEntryError> clear_env_entry_dir(std::string_view env_dir, std::string_view entry_path) {
    auto names = entry_names(entry_path);
    if (!names) return std::unexpected(std::move(names.error()));
    std::string path(env_dir);
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::optional<platform::IoError> failure;
    if (fd < 0) failure = platform::IoError::last_os_error();
    for (const auto& name : *names) {
        if (fd < 0) break;
        path = platform::fs::join(path, name);
        const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) failure = platform::IoError::last_os_error();
        ::close(fd);
        fd = child;
    }
    if (fd < 0) {
        platform::log::warn(log_targets::local_directory_utils, "failed to read directory entries for `{}`: {}", path,
                            failure->to_string());
        return {};
    }
    clear_opened_dir_contents(fd, path);
    return {};
}

} // namespace bundra::env
