#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform::text {

namespace short_text_detail {

inline std::uint64_t load_word(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether the `size` bytes at `a` and at `b` are the same, compared a word at a time (the last
// word overlapping the one before): a key found by its hash is compared without a call.
inline bool same_bytes(const char* a, const char* b, std::size_t size) {
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 < size; at += 8)
            if (load_word(a + at) != load_word(b + at)) return false;
        return load_word(a + size - 8) == load_word(b + size - 8);
    }
    if (size >= 4) {
        std::uint32_t words[4];
        std::memcpy(&words[0], a, 4);
        std::memcpy(&words[1], a + size - 4, 4);
        std::memcpy(&words[2], b, 4);
        std::memcpy(&words[3], b + size - 4, 4);
        return ((words[0] ^ words[2]) | (words[1] ^ words[3])) == 0;
    }
    return size == 0 || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
}

} // namespace short_text_detail

// A hash of a short text for the tables of this folder, none of which writes out an order of its
// own: sixteen bytes a step, each step one wide multiplication whose halves are folded together,
// the last step's bytes loaded to end with the text. The IRIs of a lock, a little over sixteen
// bytes each, take two steps. Every bit of the text reaches the low bits, the ones a table's slot
// is taken from.
inline std::size_t short_text_hash(std::string_view text) {
    constexpr std::uint64_t kFirst = 0xa0761d6478bd642full;
    constexpr std::uint64_t kSecond = 0xe7037ed1a0b428dbull;
    const auto fold = [](std::uint64_t a, std::uint64_t b) {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    };
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    std::uint64_t seed = kFirst ^ size;
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    if (size > 16) {
        std::size_t at = 0;
        for (; size - at > 16; at += 16)
            seed = fold(short_text_detail::load_word(bytes + at) ^ kSecond,
                        short_text_detail::load_word(bytes + at + 8) ^ seed);
        first = short_text_detail::load_word(bytes + size - 16);
        second = short_text_detail::load_word(bytes + size - 8);
    } else if (size >= 8) {
        first = short_text_detail::load_word(bytes);
        second = short_text_detail::load_word(bytes + size - 8);
    } else if (size >= 4) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, bytes, sizeof low);
        std::memcpy(&high, bytes + size - 4, sizeof high);
        first = low;
        second = high;
    } else if (size > 0) {
        first = std::uint64_t{static_cast<unsigned char>(bytes[0])} << 16 |
                std::uint64_t{static_cast<unsigned char>(bytes[size / 2])} << 8 |
                static_cast<unsigned char>(bytes[size - 1]);
    }
    return static_cast<std::size_t>(fold(first ^ kSecond, second ^ seed) ^ size);
}

} // namespace platform::text
