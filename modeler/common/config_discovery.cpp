/*
 * Finds configuration files in two independent ways: by climbing from a start directory to the
 * nearest project file, and by listing the user-wide locations derived from the environment. The
 * climb checks the disk, while the user-wide list is only built from paths, so its caller has to
 * cope with files that don't exist.
 */
#include "modeler/common/config_discovery.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace quarve::common {
namespace {

using platform::fs::join;

constexpr std::string_view user_config_subpath = "quarve/quarve.toml";

// A failed query counts as no file, so an unreadable candidate doesn't stop the walk.
bool is_regular_file(const std::string& path) { return platform::fs::fs_is_file(path).value_or(false); }

// Anything whose metadata can be read, links followed.
bool exists(const std::string& path) { return platform::fs::fs_metadata(path).has_value(); }

// Set and not empty.
std::optional<std::string> env_value(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// Home directory from the account database. The strings of `entry` live in `buffer`, so the result
// is copied out before returning. A zero return with a null `found` means the user has no entry.
std::optional<std::string> account_home_dir() {
    std::string buffer(16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || *found->pw_dir == '\0')
        return std::nullopt;
    return std::string(found->pw_dir);
}

std::optional<std::string> home_dir() {
    if (auto home = env_value("HOME")) return home;
    return account_home_dir();
}

// A relative $XDG_CONFIG_HOME is invalid by the XDG rules and ignored.
std::optional<std::string> user_config_dir() {
    if (auto xdg = env_value("XDG_CONFIG_HOME"); xdg && platform::fs::is_absolute(*xdg)) return xdg;
    if (auto home = home_dir()) return join(*home, ".config");
    return std::nullopt;
}

} // namespace

std::optional<std::string> discover_project_config(std::string_view start_dir) {
    std::string dir(start_dir);
    while (true) {
        for (const std::string_view name : {project_config_name, user_config_name}) {
            std::string candidate = join(dir, name);
            if (is_regular_file(candidate)) return candidate;
        }
        // Tested after the candidates, so a root's own file still counts: with `/w/.git`, a walk
        // from `/w/a` finds `/w/quarve.toml` but never looks at `/quarve.toml`.
        if (exists(join(dir, ".git")) || exists(join(dir, "bundra-lock.toml"))) return std::nullopt;
        const auto parent = platform::fs::parent(dir);
        if (!parent) return std::nullopt;
        dir = std::string(*parent);
    }
}

std::vector<std::string> user_config_candidates() {
    std::vector<std::string> candidates;
    if (auto dir = user_config_dir()) candidates.push_back(join(*dir, user_config_subpath));
    // An empty HOME would turn this into a path below the current directory; it counts as unset.
    if (auto home = env_value("HOME")) {
        std::string dotconfig = join(*home, join(".config", user_config_subpath));
        // Without a usable $XDG_CONFIG_HOME both paths come from HOME and are equal, which leaves
        // one entry.
        if (candidates.empty() || !platform::fs::paths_equal(candidates.front(), dotconfig))
            candidates.push_back(std::move(dotconfig));
    }
    return candidates;
}

} // namespace quarve::common
