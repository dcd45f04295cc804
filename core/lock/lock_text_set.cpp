#include "core/lock/lock_text_set.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace bundra::lock {

std::size_t lock_text_hash(std::string_view text) {
    constexpr std::uint64_t kOddMultiplier = 0x9E3779B97F4A7C15ULL;
    constexpr int kRotation = 29;
    std::uint64_t hash = text.size() * kOddMultiplier;
    const auto mix = [&](std::uint64_t word) { hash = std::rotl((hash ^ word) * kOddMultiplier, kRotation); };
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        mix(word);
    }
    if (at < text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, text.size() - at);
        mix(word);
    }
    // A multiply carries a difference only upwards: texts that differ in the high bytes of a word
    // alone would share their low bits. The finalizer of MurmurHash3 moves every bit into every
    // other.
    hash = (hash ^ (hash >> 33)) * 0xFF51AFD7ED558CCDULL;
    hash = (hash ^ (hash >> 33)) * 0xC4CEB9FE1A85EC53ULL;
    return static_cast<std::size_t>(hash ^ (hash >> 33));
}

LockTextSet::LockTextSet(std::size_t most) : slots_(std::bit_ceil(2 * most + 1)) {}

} // namespace bundra::lock
