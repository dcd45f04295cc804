#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace bundra::model {

// The algorithms `.meta.json` may name for a source file's checksum.
enum class ChecksumAlgorithm {
    None,
    Sha1,
    Sha224,
    Sha256,
    Sha384,
    Sha3_256,
    Sha3_384,
    Sha3_512,
    Blake2b256,
    Blake2b384,
    Blake2b512,
    Blake3,
    Md2,
    Md4,
    Md5,
    Md6,
    Adler32,
};

// The exact `.meta.json` name ("SHA256", "SHA-384", …), case and punctuation included.
std::optional<ChecksumAlgorithm> parse_checksum_algorithm(std::string_view name);
std::string_view checksum_algorithm_name(ChecksumAlgorithm algorithm);

// The length of the hexadecimal digest; none for `None` and `Md6`, whose values are not examined.
std::optional<std::uint8_t> checksum_hex_length(ChecksumAlgorithm algorithm);

} // namespace bundra::model
