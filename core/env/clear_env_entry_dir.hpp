#pragma once

#include "core/env/clear_env_entry_error.hpp"
#include "platform/fs/held_dir.hpp"

#include <expected>
#include <string_view>

namespace bundra::env {

// Empties the directory of one environment entry, `entry_path` (the entry's `path` in the
// manifest) below the held environment directory `env_dir`, as `clear_dir_contents` does,
// leaving the directory itself. The
// manifest is outside input, so the path must stay inside the environment and must not name
// the environment directory or its `lib` directory; such a path is refused before anything is
// touched. The way down from `env_dir` never passes a symbolic link: a link on it is not
// followed and its target stays untouched (logged like a directory that cannot be read).
std::expected<void, ClearEnvEntryError> clear_env_entry_dir(const platform::fs::HeldDir& env_dir,
                                                            std::string_view entry_path);

} // namespace bundra::env
