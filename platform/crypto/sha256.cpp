#include "platform/crypto/sha256.hpp"

#include "platform/crypto/hex.hpp"
#include "platform/crypto/sha256_blocks.hpp"
#include "platform/crypto/sha256_constants.hpp"

#include <algorithm>
#include <cstring>

// Our own SHA-256 rather than libcrypto's: loading libcrypto took a third of the module's
// import, and commands that only hash (a local sync, a build) never need the rest of it. Both
// run the processor's SHA instructions, so large inputs hash as fast.
namespace platform::crypto {

struct Sha256::State {
    Sha256State words = kSha256InitialState;
    std::uint64_t length = 0; // bytes hashed so far
    std::array<unsigned char, kSha256BlockBytes> pending{};
    std::size_t pending_size = 0;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    State& s = *state_;
    auto data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    s.length += size;
    if (s.pending_size > 0) {
        const std::size_t taken = std::min(size, kSha256BlockBytes - s.pending_size);
        std::memcpy(s.pending.data() + s.pending_size, data, taken);
        s.pending_size += taken;
        data += taken;
        size -= taken;
        if (s.pending_size < kSha256BlockBytes) return;
        sha256_blocks(s.words, s.pending.data(), 1);
        s.pending_size = 0;
    }
    const std::size_t whole = size / kSha256BlockBytes;
    if (whole > 0) sha256_blocks(s.words, data, whole);
    s.pending_size = size - whole * kSha256BlockBytes;
    if (s.pending_size > 0) std::memcpy(s.pending.data(), data + whole * kSha256BlockBytes, s.pending_size);
}

Sha256Digest Sha256::finish() {
    State& s = *state_;
    // The padding: one 1 bit, zeros, and the length in bits, big-endian, ending a block.
    std::array<unsigned char, 2 * kSha256BlockBytes> tail{};
    std::memcpy(tail.data(), s.pending.data(), s.pending_size);
    tail[s.pending_size] = 0x80;
    const std::size_t tail_size = s.pending_size + 9 <= kSha256BlockBytes ? kSha256BlockBytes : 2 * kSha256BlockBytes;
    const std::uint64_t bits = s.length * 8;
    for (int i = 0; i < 8; ++i)
        tail[tail_size - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    sha256_blocks(s.words, tail.data(), tail_size / kSha256BlockBytes);

    Sha256Digest digest{};
    for (std::size_t i = 0; i < s.words.size(); ++i)
        for (int b = 0; b < 4; ++b)
            digest[4 * i + b] = static_cast<std::uint8_t>(s.words[i] >> (24 - 8 * b));
    s = State{};
    return digest;
}

Sha256Digest sha256(std::string_view bytes) {
    Sha256 hasher;
    hasher.update(bytes);
    return hasher.finish();
}

std::string sha256_hex(std::string_view bytes) { return hex_encode(sha256(bytes)); }

} // namespace platform::crypto
