/*
 * Maps checksum algorithms to their names and digest lengths and back from names, all from one
 * table. Parsing searches the rows by name, while the lookups by algorithm index them directly, so
 * a new enumerator needs its row at the same place.
 */
#include "core/model/checksum_algorithm.hpp"

#include <algorithm>
#include <array>

namespace bundra::model {
namespace {

struct AlgorithmInfo {
    ChecksumAlgorithm algorithm;
    std::string_view name;
    // Counted in hexadecimal digits, two per byte: 256 bits make 64. Empty for `None` and `Md6`,
    // which have no single length here.
    std::optional<std::uint8_t> hex_length;
};

// In enumeration order, so an algorithm indexes its own row.
constexpr std::array<AlgorithmInfo, 17> algorithms = {{
    {ChecksumAlgorithm::None, "NONE", std::nullopt},
    {ChecksumAlgorithm::Sha1, "SHA1", 40},
    {ChecksumAlgorithm::Sha224, "SHA224", 56},
    {ChecksumAlgorithm::Sha256, "SHA256", 64},
    {ChecksumAlgorithm::Sha384, "SHA-384", 96},
    {ChecksumAlgorithm::Sha3_256, "SHA3-256", 64},
    {ChecksumAlgorithm::Sha3_384, "SHA3-384", 96},
    {ChecksumAlgorithm::Sha3_512, "SHA3-512", 128},
    {ChecksumAlgorithm::Blake2b256, "BLAKE2b-256", 64},
    {ChecksumAlgorithm::Blake2b384, "BLAKE2b-384", 96},
    {ChecksumAlgorithm::Blake2b512, "BLAKE2b-512", 128},
    {ChecksumAlgorithm::Blake3, "BLAKE3", 64},
    {ChecksumAlgorithm::Md2, "MD2", 32},
    {ChecksumAlgorithm::Md4, "MD4", 32},
    {ChecksumAlgorithm::Md5, "MD5", 32},
    {ChecksumAlgorithm::Md6, "MD6", std::nullopt},
    {ChecksumAlgorithm::Adler32, "ADLER32", 8},
}};

// The index is not checked, so the enumerator's value must be below the number of rows.
const AlgorithmInfo& info(ChecksumAlgorithm algorithm) { return algorithms[static_cast<std::size_t>(algorithm)]; }

} // namespace

std::optional<ChecksumAlgorithm> parse_checksum_algorithm(std::string_view name) {
    // The match is exact, including case and hyphens: `SHA256` and `SHA-384` are found, `sha256`
    // and `SHA-256` are not.
    const auto it = std::ranges::find(algorithms, name, &AlgorithmInfo::name);
    if (it == algorithms.end()) return std::nullopt;
    return it->algorithm;
}

std::string_view checksum_algorithm_name(ChecksumAlgorithm algorithm) { return info(algorithm).name; }

std::optional<std::uint8_t> checksum_hex_length(ChecksumAlgorithm algorithm) { return info(algorithm).hex_length; }

} // namespace bundra::model
