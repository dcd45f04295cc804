/*
 * Maps a compression name to one of the two methods the build writes, or to an error that either
 * names the feature to enable or calls the name invalid.
 */
#include "core/operations/build/kpar_compression.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

namespace bundra::operations {

std::string KparCompressionError::message() const {
    // With Invalid dealt with here, NotEnabled is the one alternative left, so the std::get below
    // cannot throw.
    if (const auto* invalid = std::get_if<Invalid>(&variant())) return invalid->message;
    const auto& missing = std::get<NotEnabled>(variant());
    return fmt::format("Compile bundra with feature {} to use {} compression", missing.feature, missing.method);
}

std::expected<KparCompression, KparCompressionError> parse_kpar_compression(std::string name) {
    if (name == "STORED") return KparCompression::Stored;
    if (name == "DEFLATED") return KparCompression::Deflated;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> features = {{
        {"XZ", "kpar-xz"},
        {"ZSTD", "kpar-zstd"},
        {"PPMD", "kpar-ppmd"},
        {"BZIP2", "kpar-bzip2"},
    }};
    // "XZ" matches and reports feature "kpar-xz"; "xz" matches no row and ends as Invalid.
    for (const auto& [method, feature] : features) {
        if (name == method)
            return std::unexpected(KparCompressionError::NotEnabled{std::move(name), std::string(feature)});
    }
    return std::unexpected(KparCompressionError::Invalid{fmt::format("Compression method `{}` is invalid", name)});
}

} // namespace bundra::operations
