/*
 * Hashes an open file block by block, so memory use stays at one block whatever the file's size.
 */
#include "core/project/file_digest.hpp"

#include "platform/crypto/hex.hpp"
#include "platform/crypto/sha256.hpp"

#include <vector>

namespace bundra::project {

std::expected<std::string, platform::IoError> file_sha256_hex(platform::fs::File& file, std::size_t block_size) {
    platform::crypto::Sha256 sha;
    std::vector<char> block(block_size);
    for (;;) {
        auto count = file.read(block);
        if (!count) return std::unexpected(count.error());
        if (*count == 0) break;
        // A read may fill only part of the block; older bytes behind `*count` must stay out of the
        // hash.
        sha.update(std::string_view(block.data(), *count));
    }
    return platform::crypto::hex_encode(sha.finish());
}

} // namespace bundra::project
