/*
 * Hashes one source file of a project with SHA-256 and returns the digest as hex text. The key is
 * joined to the project directory first, and a refused key returns before a file is opened. The
 * content then passes through one fixed block, so memory use does not grow with the file.
 */
#include "core/model/source_file_digest.hpp"

#include "core/model/local_src_absolute_path.hpp"
#include "platform/crypto/hex.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/fs/fs_ops.hpp"

#include <array>
#include <vector>

namespace bundra::model {
namespace {

constexpr std::size_t kBlockSize = 8 * 1024;

// A recorded source path, confined to the project like every other project-relative path.
std::expected<std::string, ProjectError> join_confined(std::string_view project_dir, std::string_view key) {
    auto path = local_src_absolute_path(project_dir, key);
    if (path) return std::move(*path);
    // Translates the path error's two alternatives into the matching ones of `ProjectError`; the
    // reason enum becomes text here.
    return std::unexpected(std::visit(
        [](const auto& failure) {
            using F = std::decay_t<decltype(failure)>;
            if constexpr (std::is_same_v<F, ProjectPathError::AbsolutePath>)
                return ProjectError(ProjectError::AbsolutePath{failure.path});
            else
                return ProjectError(
                    ProjectError::UnsafePath{failure.path, std::string(unsafe_path_reason_text(failure.reason))});
        },
        path.error().variant()));
}

} // namespace

std::expected<std::string, ProjectError> source_file_sha256_hex(std::string_view project_dir, std::string_view key) {
    using platform::fs::FsIoError;
    auto path = join_confined(project_dir, key);
    if (!path) return std::unexpected(std::move(path.error()));
    auto file = platform::fs::fs_open_file(*path);
    if (!file) return std::unexpected(ProjectError(ProjectError::Io{std::move(file.error())}));
    platform::crypto::Sha256 hasher;
    std::array<char, kBlockSize> block;
    for (;;) {
        auto count = file->read(block);
        if (!count)
            return std::unexpected(
                ProjectError(ProjectError::Io{FsIoError(FsIoError::Kind::ReadFile, std::string(key), count.error())}));
        // A count of zero is taken as the end of the file, so an empty file yields the digest of
        // no bytes.
        if (*count == 0) break;
        // Only the bytes just read are hashed; after a short read the rest of the block still
        // holds older data.
        hasher.update(std::string_view(block.data(), *count));
    }
    return platform::crypto::hex_encode(hasher.finish());
}

} // namespace bundra::model
