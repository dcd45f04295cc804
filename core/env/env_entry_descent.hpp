#pragma once

#include "platform/error/io_error.hpp"
#include "platform/fs/file.hpp"
#include "platform/fs/held_dir.hpp"

#include <expected>
#include <span>
#include <string>

namespace bundra::env {

// Why a descent stopped: the error, the path it stopped at, and whether a symbolic link stood there.
struct EnvEntryDescentFailure {
    platform::IoError error;
    std::string path;
    bool through_link = false;
};

// The directory `names` leads to below the held environment directory `env_dir`, open for
// reading, each name opened relative to the one before and never through a symbolic link: the
// manifest is outside input, and a name swapped for a link meanwhile leads nowhere. No names:
// the environment directory itself (as held, for use as the base of further calls).
std::expected<platform::fs::File, EnvEntryDescentFailure> descend_env_entry_path(const platform::fs::HeldDir& env_dir,
                                                                                 std::span<const std::string> names);

} // namespace bundra::env
