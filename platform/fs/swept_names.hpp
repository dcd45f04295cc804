#pragma once

#include "platform/fs/held_dir.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

// What a sweep of abandoned entries (stages, temporaries) reads of a held directory: the names
// `wanted` accepts, from one listing that stops after a bound (a directory stuffed with entries
// must not hold a command up); nothing when the directory cannot be listed.
std::vector<std::string> swept_names_in(const HeldDir& dir, const std::function<bool(std::string_view)>& wanted);

// Whether `name` in `dir` is still the entry open as `fd` (not removed, not replaced): checked
// just before a sweep removes it.
bool still_named(const HeldDir& dir, const std::string& name, int fd);

} // namespace platform::fs
