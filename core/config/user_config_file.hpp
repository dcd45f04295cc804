#pragma once

#include <optional>
#include <string>

namespace bundra::config {

// The user's home directory: `HOME` when set and not empty, else the user database's entry.
std::optional<std::string> home_directory();

// `bundra/bundra.toml` in the per-user configuration directory: `xdg_config_home` when it is an
// absolute path (as the XDG rules require), else `.config` in `home`. None when neither is known
// or the result is not valid UTF-8.
std::optional<std::string> user_config_file_in(const std::optional<std::string>& xdg_config_home,
                                               const std::optional<std::string>& home);

// The same for this process, from `XDG_CONFIG_HOME` and the home directory.
std::optional<std::string> user_config_file();

} // namespace bundra::config
