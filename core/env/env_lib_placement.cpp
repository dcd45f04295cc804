#include "core/env/env_lib_placement.hpp"

#include "core/config/project_write_roots.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/link_target.hpp"
#include "platform/fs/path.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace bundra::env {
namespace {

using platform::IoError;
using platform::fs::FsIoError;
using platform::fs::HeldDir;

std::vector<std::string> write_roots_of(const LocalDirectoryEnvironment& env) {
    // The environment lies in its project's directory; `lib` may lead only where the project's
    // own files may.
    return config::project_write_roots(platform::fs::parent(env.root).value_or(""));
}

bool lies_in_a_root(const std::string& location, const std::vector<std::string>& roots) {
    return std::ranges::any_of(roots, [&](const std::string& root) {
        auto canonical = platform::fs::fs_canonicalize(root);
        return canonical && platform::fs::starts_with(location, *canonical);
    });
}

project::CopyProjectTreeFailure move_failure(std::string from, std::string to, IoError error) {
    return project::CopyProjectTreeFailure{FsIoError(FsIoError::Kind::Move, std::move(from), std::move(to), std::move(error))};
}

constexpr const char* kCopyName = "project";
constexpr const char* kSetAsideName = "previous";
// Another sync may place or remove the same entry between two of our calls; each such turn costs
// one more try, and a few are plenty.
constexpr int kPlaceAttempts = 8;

enum class Placement { Done, OtherDevice, Unsupported };

// The copy moves to `entry` in one step: a plain move where nothing is there, an exchange where
// something is, so the entry is never missing and a sync placing it at the same moment cannot
// leave ours half done. What was there ends in the copy's directory and is removed with it.
std::expected<Placement, IoError> exchange_into_lib(const HeldDir& lib, const HeldDir& temp, const std::string& entry) {
    for (int attempt = 0;; ++attempt) {
        if (::renameat2(temp.fd(), kCopyName, lib.fd(), entry.c_str(), RENAME_NOREPLACE) == 0) return Placement::Done;
        int error = errno;
        if (error == EEXIST) {
            if (::renameat2(temp.fd(), kCopyName, lib.fd(), entry.c_str(), RENAME_EXCHANGE) == 0) return Placement::Done;
            error = errno;
            if (error == ENOENT && attempt + 1 < kPlaceAttempts) continue; // removed meanwhile
        }
        if (error == EXDEV) return Placement::OtherDevice;
        if (error == EINVAL || error == ENOSYS) return Placement::Unsupported;
        return std::unexpected(IoError::from_errno(error));
    }
}

// Where the file system cannot exchange: whatever is at `entry` is set aside in the copy's
// directory first, and put back when the copy cannot take its place.
std::expected<bool, project::CopyProjectTreeFailure> set_aside_and_place(const HeldDir& lib, const HeldDir& temp,
                                                                         const ProjectCopyDir& copy,
                                                                         const std::string& entry) {
    const std::string target = platform::fs::join(lib.path(), entry);
    bool set_aside = false;
    if (::renameat(lib.fd(), entry.c_str(), temp.fd(), kSetAsideName) == 0) {
        set_aside = true;
    } else if (errno == EXDEV) {
        return false;
    } else if (errno != ENOENT) {
        return std::unexpected(move_failure(target, platform::fs::join(copy.temp.path(), kSetAsideName),
                                            IoError::last_os_error()));
    }
    if (::renameat(temp.fd(), kCopyName, lib.fd(), entry.c_str()) != 0) {
        const IoError error = IoError::last_os_error();
        const bool other_device = errno == EXDEV;
        if (set_aside) ::renameat(temp.fd(), kSetAsideName, lib.fd(), entry.c_str());
        if (other_device && !set_aside) return false;
        return std::unexpected(move_failure(copy.dir, target, error));
    }
    return true;
}

// The directory at `path` in the environment, held and checked where it resolves: by its links
// first, then by what was opened, which may have been swapped since.
std::expected<HeldDir, FsIoError> hold_confined_env_dir(const LocalDirectoryEnvironment& env, const std::string& path) {
    const std::vector<std::string> roots = write_roots_of(env);
    auto reached = platform::fs::follow_links_within(path, roots);
    if (!reached) return std::unexpected(std::move(reached.error()));
    auto held = HeldDir::open(path);
    if (!held) return std::unexpected(std::move(held.error()));
    // What was opened is checked, not the name: it may have been swapped since the check above.
    const auto location = held->location();
    if (!location || !lies_in_a_root(*location, roots))
        return std::unexpected(FsIoError(
            FsIoError::Kind::WriteFile, path,
            IoError::with_message(platform::ErrorKind::PermissionDenied,
                                  fmt::format("`{}` is a symbolic link to `{}`, outside the project", path,
                                              location.value_or("?")))));
    return std::move(*held);
}

} // namespace

std::expected<void, FsIoError> env_lib_dir_confined(const LocalDirectoryEnvironment& env) {
    auto reached = platform::fs::follow_links_within(platform::fs::join(env.root, "lib"), write_roots_of(env));
    if (!reached) return std::unexpected(std::move(reached.error()));
    return {};
}

std::expected<HeldDir, FsIoError> hold_env_lib_dir(const LocalDirectoryEnvironment& env) {
    return hold_confined_env_dir(env, platform::fs::join(env.root, "lib"));
}

std::expected<HeldDir, FsIoError> hold_env_root_dir(const LocalDirectoryEnvironment& env) {
    return hold_confined_env_dir(env, env.root);
}

std::expected<bool, project::CopyProjectTreeFailure> place_copy_in_lib(const HeldDir& lib, const ProjectCopyDir& copy,
                                                                       std::string_view name) {
    auto temp = HeldDir::open(copy.temp.path());
    if (!temp) return std::unexpected(project::CopyProjectTreeFailure{std::move(temp.error())});
    const std::string entry(name);
    auto placed = exchange_into_lib(lib, *temp, entry);
    if (!placed) return std::unexpected(move_failure(copy.dir, platform::fs::join(lib.path(), name), placed.error()));
    if (*placed != Placement::Unsupported) return *placed == Placement::Done;
    return set_aside_and_place(lib, *temp, copy, entry);
}

} // namespace bundra::env
