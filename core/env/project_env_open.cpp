/*
 * Opens a project's environment and keeps absence apart from failure: a missing directory or
 * manifest gives an empty optional, while other trouble gives an error. The directory is held
 * first, the manifest is opened through it, read, checked and parsed, and the held directory
 * finally moves into the returned environment.
 */
#include "core/env/project_env_open.hpp"

#include "core/env/env_toml_reader.hpp"
#include "core/env/generated_env_toml.hpp"
#include "core/env/held_env_dir.hpp"
#include "platform/text/utf8.hpp"

#include <memory>
#include <optional>
#include <utility>

namespace bundra::env {
namespace {

using platform::fs::FsIoError;

bool not_found(const FsIoError& error) { return error.error().kind() == platform::ErrorKind::NotFound; }

std::unexpected<EnvMetadataReadError> io_failure(FsIoError error) {
    return std::unexpected<EnvMetadataReadError>(EnvMetadataReadError::Io{std::move(error)});
}

} // namespace

std::expected<std::optional<LocalDirectoryEnvironment>, EnvMetadataReadError> open_project_env(const std::string& path) {
    auto dir = hold_env_dir_at(path, false);
    if (!dir) {
        // Nothing there, or a link leading nowhere inside the project: no environment yet.
        if (not_found(dir.error())) return std::nullopt;
        return io_failure(std::move(dir.error()));
    }
    std::string manifest_path = env_toml_path(path);
    auto file = open_env_file(*dir, path, "env.toml");
    if (!file) {
        // A directory without a manifest counts as no environment, but one whose manifest exists
        // and cannot be opened, say for lack of permission, is an error.
        if (not_found(file.error())) return std::nullopt;
        return io_failure(std::move(file.error()));
    }
    auto text = file->read_to_end(kMaxEnvTomlBytes);
    // The writer's layout is read byte by byte and holds only valid UTF-8 when it is read; any
    // other text is checked whole before it is read.
    std::optional<EnvManifest> generated;
    // An empty result is no failure; it only sends the text through the UTF-8 check below.
    if (text) generated = read_generated_env_toml(*text);
    // Bad UTF-8 replaces the text by an error, so it leaves through the same return as a failed
    // read.
    if (text && !generated && !platform::text::is_valid_utf8(*text))
        text = std::unexpected(platform::IoError::with_message(platform::ErrorKind::InvalidData,
                                                               "stream did not contain valid UTF-8"));
    if (!text) return io_failure(FsIoError(FsIoError::Kind::ReadFile, manifest_path, std::move(text.error())));
    auto read = read_env_toml(std::move(*text), std::move(generated));
    if (!read) return std::unexpected(EnvMetadataReadError::Parse{std::move(read.error()), std::move(manifest_path)});
    auto root = env_root_path(path);
    if (!root) return io_failure(std::move(root.error()));
    // `dir` is given away only here, since opening the manifest above still needed it.
    return LocalDirectoryEnvironment{std::move(*root), std::move(read->manifest), std::move(read->written_text),
                                     std::make_shared<const platform::fs::HeldDir>(std::move(*dir))};
}

} // namespace bundra::env
