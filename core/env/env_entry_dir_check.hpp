#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bundra::env {

// Why the path of a non-editable entry (`entry_path`, relative to the environment directory
// `root`) does not lead to a directory of the entry's own, if it does not: it names the
// environment directory or its `lib` directory, leaves the environment, or passes through a
// symbolic link on the way. Whatever removes or replaces an entry's directory asks this first,
// since the manifest is outside input.
std::optional<std::string_view> env_entry_dir_refusal(std::string_view root, std::string_view entry_path);

// The same, from the path's text alone (no link looked for): the caller walks it without
// following a link.
std::optional<std::string_view> env_entry_path_refusal(std::string_view entry_path);

// Whether `path` itself is a symbolic link (never followed).
bool is_symlink(const std::string& path);

} // namespace bundra::env
