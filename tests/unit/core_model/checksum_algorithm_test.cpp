/*
 * Checks one table of checksum algorithms in both directions, from name to value and back,
 * together with the length of the digest in hex digits.
 */
#include "core/model/checksum_algorithm.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

TEST(ChecksumAlgorithm, NamesAndDigestLengths) {
    using A = ChecksumAlgorithm;
    // Lengths count hex digits, four bits each: SHA1 has 160 bits, so 40. NONE and MD6 have no
    // fixed length and expect nullopt.
    const std::tuple<A, std::string_view, std::optional<std::uint8_t>> table[] = {
        {A::None, "NONE", std::nullopt},
        {A::Sha1, "SHA1", 40},
        {A::Sha224, "SHA224", 56},
        {A::Sha256, "SHA256", 64},
        {A::Sha384, "SHA-384", 96},
        {A::Sha3_256, "SHA3-256", 64},
        {A::Sha3_384, "SHA3-384", 96},
        {A::Sha3_512, "SHA3-512", 128},
        {A::Blake2b256, "BLAKE2b-256", 64},
        {A::Blake2b384, "BLAKE2b-384", 96},
        {A::Blake2b512, "BLAKE2b-512", 128},
        {A::Blake3, "BLAKE3", 64},
        {A::Md2, "MD2", 32},
        {A::Md4, "MD4", 32},
        {A::Md5, "MD5", 32},
        {A::Md6, "MD6", std::nullopt},
        {A::Adler32, "ADLER32", 8},
    };
    for (const auto& [algorithm, name, length] : table) {
        EXPECT_EQ(parse_checksum_algorithm(name), algorithm) << name;
        EXPECT_EQ(checksum_algorithm_name(algorithm), name);
        EXPECT_EQ(checksum_hex_length(algorithm), length) << name;
    }
}

// Matching forgives neither case, hyphens nor spaces: `SHA-384` is a name in the table above, but
// `SHA384` is refused, and `SHA-256` is refused although `SHA256` is known.
TEST(ChecksumAlgorithm, NamesMatchExactly) {
    for (std::string_view name : {"sha256", "SHA384", "SHA-256", "SHA512", "Sha1", "blake3", " SHA256", "SHA256 ", ""})
        EXPECT_EQ(parse_checksum_algorithm(name), std::nullopt) << name;
}

} // namespace
} // namespace bundra::model
