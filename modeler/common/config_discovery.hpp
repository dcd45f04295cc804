#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::common {

inline constexpr std::string_view project_config_name = "quarve.toml";
inline constexpr std::string_view user_config_name = "quarve.user.toml";

// Walks up from `start_dir` (lexically) to the first directory holding a regular `quarve.toml`
// or else `quarve.user.toml`. A directory holding `.git` or `bundra-lock.toml` ends the walk:
// configuration never leaks in from above a repository or project root.
std::optional<std::string> discover_project_config(std::string_view start_dir);

// The user-wide configuration files, lowest precedence first: `quarve/quarve.toml` in the user
// configuration directory ($XDG_CONFIG_HOME, else ~/.config), then in $HOME/.config when that is
// another path.
std::vector<std::string> user_config_candidates();

} // namespace quarve::common
