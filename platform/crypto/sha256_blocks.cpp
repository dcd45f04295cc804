/*
 * Runs the SHA-256 compression function over whole 64-byte blocks and updates the caller's
 * eight-word state in place. `sha256_blocks` settles once per process whether the portable loop
 * here or the SHA-instruction version does the work. Nothing here pads or counts the message, so
 * the caller must pass complete blocks.
 */
#include "platform/crypto/sha256_blocks.hpp"

#include "platform/crypto/sha256_constants.hpp"

namespace platform::crypto {
namespace {

// `n` must lie in 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Built by shifts, so it is independent of host byte order and alignment: bytes 00 00 01 02 give
// 0x00000102.
std::uint32_t load_be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void compress_portable(Sha256State& state, const unsigned char* block) {
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t)
        w[t] = load_be32(block + 4 * t);
    // w[16] needs w[0], w[1], w[9] and w[14], so the words are filled in ascending order.
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t t1 =
            h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kSha256RoundConstants[t] + w[t];
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // Shifted from h down to a, so that each variable takes its neighbour's value from before
        // this round.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

using BlocksFunction = void (*)(Sha256State&, const unsigned char*, std::size_t);

BlocksFunction chosen_blocks_function() {
    return sha256_instructions_available() ? &sha256_blocks_with_instructions : &sha256_blocks_portable;
}

} // namespace

void sha256_blocks_portable(Sha256State& state, const unsigned char* blocks, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        compress_portable(state, blocks + i * kSha256BlockBytes);
}

void sha256_blocks(Sha256State& state, const unsigned char* blocks, std::size_t count) {
    // Initialised on the first call, thread-safe by the language rules, so the processor is probed
    // once.
    static const BlocksFunction chosen = chosen_blocks_function();
    chosen(state, blocks, count);
}

} // namespace platform::crypto
