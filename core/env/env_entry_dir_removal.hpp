#pragma once

#include "platform/fs/held_dir.hpp"

#include <string_view>

namespace bundra::env {

// Takes the directory of a non-editable entry (`entry_path` under the held environment directory
// `env_dir`) off the disk, every step relative to a descriptor reached from `env_dir` without
// following a link: nothing is removed by path. Only a directory of the entry's own is removed: a
// path that names the environment directory or its `lib` directory, leaves the environment, or
// passes through a symbolic link is left in place with a warning; an entry directory that is
// itself a symbolic link loses the link, never what it points to. Failures are logged and never
// stop the caller.
void remove_env_entry_dir(const platform::fs::HeldDir& env_dir, std::string_view entry_path);

} // namespace bundra::env
