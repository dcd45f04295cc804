#include "core/env/held_env_dir.hpp"

#include "core/config/project_write_roots.hpp"
#include "platform/fs/held_within_roots.hpp"
#include "platform/fs/link_target.hpp"
#include "platform/fs/path.hpp"

#include <cerrno>
#include <utility>

namespace bundra::env {
namespace {

using platform::fs::FsIoError;
using platform::fs::HeldDir;

platform::fs::LinkRootsOf roots_of(std::string_view root) {
    return [root = std::string(root)] { return env_write_roots(root); };
}

// A refusal met while reading the environment: called a read, and saying how out.
FsIoError as_read_refusal(FsIoError error, FsIoError::Kind kind) {
    if (!platform::fs::is_link_refusal(error)) return error;
    return platform::fs::link_refusal_with_hint(error, kind, kEnvLinkWayOut);
}

} // namespace

std::vector<std::string> env_write_roots(std::string_view root) {
    // The environment lies in its project's directory; it may lead only where the project's own
    // files may.
    return config::project_write_roots(platform::fs::parent(root).value_or(""));
}

std::expected<HeldDir, FsIoError> hold_env_dir_at(std::string_view path, bool make) {
    const auto name = platform::fs::file_name(path);
    if (!name) return std::unexpected(FsIoError(FsIoError::Kind::OpenFile, std::string(path),
                                                platform::IoError::from_errno(EINVAL)));
    // The directory holding the environment is the caller's own choice, its links followed.
    auto parent = HeldDir::open(platform::fs::parent(path).value_or(""));
    if (!parent) return std::unexpected(FsIoError(FsIoError::Kind::OpenFile, std::string(path), parent.error().error()));
    auto held = platform::fs::hold_dir_within_roots({*parent, *name, std::string(path)}, {roots_of(path)}, make);
    // Without `make` the directory is only opened: what is read there comes next.
    if (!held && !make) return std::unexpected(as_read_refusal(std::move(held.error()), FsIoError::Kind::ReadDir));
    return held;
}

std::expected<std::shared_ptr<const HeldDir>, FsIoError> held_env_dir(const LocalDirectoryEnvironment& env) {
    if (env.held) return env.held;
    auto held = hold_env_dir_at(env.root, false);
    if (!held) return std::unexpected(std::move(held.error()));
    return std::make_shared<const HeldDir>(std::move(*held));
}

std::expected<const HeldDir*, FsIoError> hold_env_dir(LocalDirectoryEnvironment& env) {
    auto held = held_env_dir(env);
    if (!held) return std::unexpected(std::move(held.error()));
    env.held = std::move(*held);
    return env.held.get();
}

std::expected<HeldDir, FsIoError> hold_env_subdir(const HeldDir& dir, std::string_view root, std::string_view name,
                                                  bool make) {
    return platform::fs::hold_dir_within_roots({dir, name, platform::fs::join(root, name)}, {roots_of(root)}, make);
}

std::expected<platform::fs::File, FsIoError> open_env_file(const HeldDir& dir, std::string_view root,
                                                           std::string_view name) {
    auto file = platform::fs::open_file_within_roots({dir, name, platform::fs::join(root, name)}, {roots_of(root)});
    if (!file) return std::unexpected(as_read_refusal(std::move(file.error()), FsIoError::Kind::ReadFile));
    return file;
}

} // namespace bundra::env
