#pragma once

// Rewrites fields of one entry's headers in the bytes of a zip archive, to make archives that
// the zip writer never makes (an unknown compression method, the encryption flag).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarve::test {

struct ZipHeaderChange {
    std::uint16_t method;
    std::uint16_t flag_bits = 0; // or-ed into the general-purpose flags
};

inline void patch_zip_entry(std::string& bytes, std::string_view name, ZipHeaderChange change) {
    const auto get16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const auto put16 = [&](std::size_t at, std::uint16_t value) {
        bytes[at] = static_cast<char>(value & 0xff);
        bytes[at + 1] = static_cast<char>(value >> 8);
    };
    const std::string central("PK\x01\x02", 4);
    for (std::size_t at = bytes.find(central); at != std::string::npos; at = bytes.find(central, at + 4)) {
        if (get16(at + 28) != name.size() || bytes.compare(at + 46, name.size(), name) != 0) continue;
        const std::size_t local = static_cast<std::size_t>(get16(at + 42)) | std::size_t{get16(at + 44)} << 16;
        put16(at + 8, get16(at + 8) | change.flag_bits);
        put16(at + 10, change.method);
        put16(local + 6, get16(local + 6) | change.flag_bits);
        put16(local + 8, change.method);
        return;
    }
    throw std::runtime_error("no such entry in the archive");
}

} // namespace quarve::test
