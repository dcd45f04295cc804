#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform::text {

// A hash of a short text, eight bytes a step, each mixed in by a multiplication: cheaper on the
// many short keys of a lock or an environment than the library's general hash. Every bit of the
// text reaches the low bits, the ones a table's slot is taken from.
inline std::size_t short_text_hash(std::string_view text) {
    constexpr std::uint64_t kMix = 0xff51afd7ed558ccdull;
    std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ text.size();
    const auto mix_in = [&](std::uint64_t word) {
        hash = (hash ^ word) * kMix;
        hash ^= hash >> 32;
    };
    for (; text.size() >= 8; text.remove_prefix(8)) {
        std::uint64_t word;
        std::memcpy(&word, text.data(), 8);
        mix_in(word);
    }
    if (!text.empty()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data(), text.size());
        mix_in(word);
    }
    hash ^= hash >> 29;
    hash *= 0xc4ceb9fe1a85ec53ull;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

} // namespace platform::text
