#include "platform/crypto/sha256.hpp"

#include <openssl/sha.h>

#include <cstring>

// Our SHA-256 against OpenSSL's on any input, fed in pieces whose sizes the input's first bytes
// choose, so that every way a block can fill up is met.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t cuts = size > 0 ? data[0] % 8 : 0;
    const std::size_t skip = size > 0 ? 1 : 0;
    const std::string_view message(reinterpret_cast<const char*>(data) + skip, size - skip);

    platform::crypto::Sha256 hasher;
    std::size_t at = 0;
    for (std::size_t i = 0; i < cuts && at < message.size(); ++i) {
        const std::size_t piece = static_cast<unsigned char>(message[at]) % 131;
        hasher.update(message.substr(at, piece));
        at += std::min(piece, message.size() - at);
    }
    hasher.update(message.substr(at));
    const platform::crypto::Sha256Digest ours = hasher.finish();

    unsigned char theirs[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(message.data()), message.size(), theirs);
    if (std::memcmp(ours.data(), theirs, sizeof theirs) != 0) __builtin_trap();
    return 0;
}
