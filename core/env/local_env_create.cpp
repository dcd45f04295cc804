#include "core/env/local_env_create.hpp"

#include "core/env/env_toml_writer.hpp"
#include "core/env/local_env_error.hpp"
#include "core/env/log_targets.hpp"
#include "core/env/obsolete_env_dir.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/log/progress.hpp"

#include <cerrno>
#include <fcntl.h>
#include <utility>

namespace bundra::env {
namespace {

using platform::fs::FsIoError;

model::EnvCreateError write_error(FsIoError error) {
    return model::EnvCreateError::Write{platform::make_error<LocalEnvError>(LocalEnvError::Io{std::move(error)})};
}

// Exclusive, so that of two creators racing past the existence check only one writes.
std::expected<void, FsIoError> create_manifest_file(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::unexpected(FsIoError(FsIoError::Kind::CreateFile, path, platform::IoError::last_os_error()));
    platform::fs::File file(fd);
    if (auto written = file.write_all(text); !written)
        return std::unexpected(FsIoError(FsIoError::Kind::WriteFile, path, written.error()));
    return {};
}

} // namespace

std::expected<LocalDirectoryEnvironment, model::EnvCreateError> create_local_env(std::string path) {
    if (platform::fs::fs_metadata(path)) return std::unexpected(model::EnvCreateError::AlreadyExists{std::move(path)});
    platform::log::log_progress(log_targets::env_command, "Creating", "env");
    if (auto created = platform::fs::fs_create_dir(path); !created)
        return std::unexpected(write_error(std::move(created.error())));
    auto root = platform::fs::fs_canonicalize(path);
    if (!root) return std::unexpected(write_error(std::move(root.error())));
    warn_obsolete_env_dir(*root);
    LocalDirectoryEnvironment env{std::move(*root), new_env_manifest()};
    if (auto written = create_manifest_file(env_toml_path(env.root), write_env_toml(env.manifest)); !written)
        return std::unexpected(write_error(std::move(written.error())));
    return env;
}

} // namespace bundra::env
