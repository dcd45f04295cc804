#include "core/env/local_env_create.hpp"

#include "core/env/env_toml_writer.hpp"
#include "core/env/local_env_error.hpp"
#include "core/env/log_targets.hpp"
#include "core/env/obsolete_env_dir.hpp"
#include "core/env/project_env_open.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/held_dir.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/stage_dir.hpp"
#include "platform/log/progress.hpp"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace bundra::env {
namespace {

using platform::fs::FsIoError;

model::EnvCreateError write_error(FsIoError error) {
    return model::EnvCreateError::Write{platform::make_error<LocalEnvError>(LocalEnvError::Io{std::move(error)})};
}

std::unexpected<model::EnvCreateError> mkdir_failure(const std::string& path, platform::IoError error) {
    return std::unexpected(write_error(FsIoError(FsIoError::Kind::MkDir, path, std::move(error))));
}

// The new environment's directory, filled under a private name beside `path` and not yet renamed.
std::string new_env_stage_prefix(std::string_view name) {
    return (name.starts_with('.') ? "" : ".") + std::string(name) + ".new-";
}

std::expected<void, FsIoError> write_new_manifest(const platform::fs::HeldDir& dir, const std::string& shown_path,
                                                  std::string_view text) {
    auto file = dir.open_file("env.toml", O_RDWR | O_CREAT | O_EXCL);
    if (!file) return std::unexpected(FsIoError(FsIoError::Kind::CreateFile, shown_path, file.error().error()));
    if (auto written = file->write_all(text); !written)
        return std::unexpected(FsIoError(FsIoError::Kind::WriteFile, shown_path, written.error()));
    return {};
}

// Makes the directory `path` with its `env.toml` in one step as others see it; answers the
// directory made, held, whatever its name leads to by the time the caller uses it.
std::expected<platform::fs::HeldDir, model::EnvCreateError> make_env_dir(const std::string& path,
                                                                         std::string_view manifest_text) {
    const auto name = platform::fs::file_name(path);
    if (!name) return mkdir_failure(path, platform::IoError::from_errno(EINVAL));
    auto parent = platform::fs::HeldDir::open(platform::fs::parent(path).value_or(""));
    if (!parent) return mkdir_failure(path, parent.error().error());
    const std::string prefix = new_env_stage_prefix(*name);
    platform::fs::remove_abandoned_stages(*parent, prefix);
    auto stage = platform::fs::StageDir::create(*parent, prefix, 0777);
    if (!stage) return mkdir_failure(path, stage.error().error());
    if (auto written = write_new_manifest(stage->dir(), env_toml_path(path), manifest_text); !written)
        return std::unexpected(write_error(std::move(written.error())));
    // Anything at `path` by now (a dangling link too) fails as making the directory there would.
    if (auto published = stage->publish(*name); !published) {
        const auto code = published.error().raw_os_error();
        return mkdir_failure(path, code == ENOTEMPTY ? platform::IoError::from_errno(EEXIST) : published.error());
    }
    // A handle of its own: the stage's carries its lock.
    const int fd = ::openat(stage->dir().fd(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return mkdir_failure(path, platform::IoError::last_os_error());
    return platform::fs::BeneathWalk::hold(platform::fs::File(fd), path);
}

// The environment another process made at `path`, if that is what is there now.
std::optional<LocalDirectoryEnvironment> env_made_meanwhile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    auto env = open_project_env(path);
    if (!env || !*env) return std::nullopt;
    return std::move(**env);
}

} // namespace

std::expected<LocalDirectoryEnvironment, model::EnvCreateError> create_local_env(std::string path) {
    if (platform::fs::fs_metadata(path)) return std::unexpected(model::EnvCreateError::AlreadyExists{std::move(path)});
    platform::log::log_progress(log_targets::env_command, "Creating", "env");
    EnvManifest manifest = new_env_manifest();
    auto made = make_env_dir(path, write_env_toml(manifest));
    if (!made) return std::unexpected(std::move(made.error()));
    // Its name as made, not where the name may lead by now.
    auto root = env_root_path(path);
    if (!root) return std::unexpected(write_error(std::move(root.error())));
    warn_obsolete_env_dir(*root);
    return LocalDirectoryEnvironment{std::move(*root), std::move(manifest), {},
                                     std::make_shared<const platform::fs::HeldDir>(std::move(*made))};
}

std::expected<LocalDirectoryEnvironment, model::EnvCreateError> create_or_join_local_env(std::string path) {
    auto created = create_local_env(path);
    if (created) return created;
    // Another creation's directory appears with its whole `env.toml`; an older directory without
    // one, a link or a file is still refused.
    if (auto joined = env_made_meanwhile(path)) return std::move(*joined);
    return created;
}

} // namespace bundra::env
