/*
 * Works out the path of the per-user `bundra.toml` from the environment, with the user database as
 * the fallback for the home directory. The choice between directories takes its inputs as
 * arguments, and a thin wrapper supplies them from the process. Only the path is built; whether
 * the file exists is not checked.
 */
#include "core/config/user_config_file.hpp"

#include "platform/fs/path.hpp"
#include "platform/text/utf8.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace bundra::config {
namespace {

std::optional<std::string> non_empty_variable(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset, so `HOME=` leads on to the user database.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::optional<std::string> home_from_user_database() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // `sysconf` returns -1 when it has no size to suggest, and 16384 bytes are used then. An entry
    // too big for the buffer makes `getpwuid_r` fail, which is treated as no home.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    if (found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
    // `pw_dir` points into `buffer`, so the text is copied out before the buffer goes away.
    return std::string(found->pw_dir);
}

} // namespace

std::optional<std::string> home_directory() {
    if (auto home = non_empty_variable("HOME")) return home;
    return home_from_user_database();
}

std::optional<std::string> user_config_file_in(const std::optional<std::string>& xdg_config_home,
                                               const std::optional<std::string>& home) {
    std::string directory;
    // A relative value such as `conf` is passed over in favour of `home`; with `/home/u` the file
    // is `/home/u/.config/bundra/bundra.toml`.
    if (xdg_config_home && platform::fs::is_absolute(*xdg_config_home))
        directory = *xdg_config_home;
    else if (home && !home->empty())
        directory = platform::fs::join(*home, ".config");
    else
        return std::nullopt;
    // A directory we could not name in messages is skipped, like a missing home.
    if (!platform::text::is_valid_utf8(directory)) return std::nullopt;
    return platform::fs::join(platform::fs::join(directory, "bundra"), "bundra.toml");
}

std::optional<std::string> user_config_file() {
    return user_config_file_in(non_empty_variable("XDG_CONFIG_HOME"), home_directory());
}

} // namespace bundra::config
