#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::text {

// Copies `size` bytes between places that do not overlap. Most texts the readers copy are a few
// tens of bytes: up to 32 go as two loads and two stores that may overlap each other, without a
// call; longer ones as `memcpy` copies them.
inline void copy_short_text(char* to, const char* from, std::size_t size) {
    const auto copy_ends = [&]<std::size_t kWord>() {
        unsigned char first[kWord];
        unsigned char last[kWord];
        std::memcpy(first, from, kWord);
        std::memcpy(last, from + size - kWord, kWord);
        std::memcpy(to, first, kWord);
        std::memcpy(to + size - kWord, last, kWord);
    };
    if (size > 32)
        std::memcpy(to, from, size);
    else if (size >= 16)
        copy_ends.template operator()<16>();
    else if (size >= 8)
        copy_ends.template operator()<8>();
    else if (size >= 4)
        copy_ends.template operator()<4>();
    else if (size >= 2)
        copy_ends.template operator()<2>();
    else if (size == 1)
        *to = *from;
}

} // namespace platform::text
