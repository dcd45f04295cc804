#include "core/model/source_file_digest.hpp"

#include "platform/crypto/hex.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/fs/fs_ops.hpp"

#include <array>
#include <vector>

namespace bundra::model {
namespace {

constexpr std::size_t kBlockSize = 8 * 1024;

std::expected<std::string, ProjectError> join_confined(std::string_view project_dir, std::string_view key) {
    if (key.starts_with('/')) return std::unexpected(ProjectError(ProjectError::AbsolutePath{std::string(key)}));
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= key.size()) {
        const std::size_t end = std::min(key.find('/', start), key.size());
        const std::string_view part = key.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part != "..") {
            parts.push_back(part);
        } else if (!parts.empty()) {
            parts.pop_back();
        } else {
            return std::unexpected(
                ProjectError(ProjectError::UnsafePath{std::string(key), "path attempts to escape original path"}));
        }
    }
    std::string joined(project_dir);
    for (const auto part : parts) {
        if (!joined.empty() && joined.back() != '/') joined.push_back('/');
        joined.append(part);
    }
    return joined;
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
        if (*count == 0) break;
        hasher.update(std::string_view(block.data(), *count));
    }
    return platform::crypto::hex_encode(hasher.finish());
}

} // namespace bundra::model
