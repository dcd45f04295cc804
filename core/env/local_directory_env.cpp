/*
 * Turns a path into an opened environment: the path is resolved to a canonical root, `env.toml` is
 * read beneath it, and the parsed manifest is returned with that root. Failing to resolve or read
 * gives `Io`; text that does not parse gives `Parse` with the manifest's path. `env_root_path` is
 * separate from that flow and keeps the last name unresolved.
 */
#include "core/env/local_directory_env.hpp"

#include "core/env/env_toml_reader.hpp"
#include "core/env/obsolete_env_dir.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/link_target.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/read_through_links.hpp"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace bundra::env {

std::string env_toml_path(std::string_view root) { return platform::fs::join(root, "env.toml"); }

std::expected<EnvManifest, EnvMetadataReadError> parse_env_toml_with_path(std::string path, std::string text) {
    auto manifest = parse_env_toml(std::move(text));
    if (!manifest) return std::unexpected(EnvMetadataReadError::Parse{std::move(manifest.error()), std::move(path)});
    return std::move(*manifest);
}

platform::fs::FsResult<std::string> env_root_path(std::string_view path) {
    // Resolved in full first, so a path that does not resolve fails here; the result is also the
    // fallback where no parent can be used.
    auto canonical = platform::fs::fs_canonicalize(path);
    if (!canonical) return canonical;
    const auto name = platform::fs::file_name(path);
    const auto parent = platform::fs::parent(path);
    if (!name || !parent) return canonical;
    // A bare name such as `.bundra` has an empty parent, which means the current directory.
    auto canonical_parent = platform::fs::fs_canonicalize(parent->empty() ? "." : *parent);
    if (!canonical_parent) return canonical;
    // If `/p` links to `/q` and `/q/.bundra` links to `/data/e`, `/p/.bundra` gives `/q/.bundra`,
    // not `/data/e`.
    return platform::fs::join(*canonical_parent, *name);
}

std::expected<LocalDirectoryEnvironment, EnvMetadataReadError> open_local_env(std::string_view path) {
    auto root = platform::fs::fs_canonicalize(path);
    if (!root) return std::unexpected(EnvMetadataReadError::Io{std::move(root.error())});
    warn_obsolete_env_dir(*root);
    std::string manifest_path = env_toml_path(*root);
    // The caller named the directory, not wherever its `env.toml` leads: a link there is followed
    // only within it.
    constexpr std::string_view scope = "the environment directory";
    auto text = platform::fs::fs_read_to_string_through_links(
        manifest_path, [&] { return std::vector<std::string>{*root}; }, UINT64_MAX, scope);
    // Only a refused link gets the hint; other read errors pass on unchanged.
    if (!text && platform::fs::is_link_refusal(text.error()))
        text = std::unexpected(platform::fs::link_refusal_with_hint(
            text.error(), platform::fs::FsIoError::Kind::ReadFile, "remove the link or point it inside the environment directory"));
    if (!text) return std::unexpected(EnvMetadataReadError::Io{std::move(text.error())});
    auto manifest = parse_env_toml_with_path(std::move(manifest_path), std::move(*text));
    if (!manifest) return std::unexpected(std::move(manifest.error()));
    // `written_text` and `held` stay empty here: no descriptor of the directory is kept.
    return LocalDirectoryEnvironment{std::move(*root), std::move(*manifest)};
}

} // namespace bundra::env
