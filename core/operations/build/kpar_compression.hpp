#pragma once

#include "core/model/variant_error.hpp"

#include <expected>
#include <string>
#include <variant>

namespace bundra::operations {

// How the files of a built archive are stored.
enum class KparCompression { Stored, Deflated };

struct KparCompressionErrorVariants {
    // The whole message, formed when the error is made.
    struct Invalid {
        std::string message;
    };
    // A method the archive library names but this build does not write; `feature` is the build
    // feature that would provide it.
    struct NotEnabled {
        std::string method;
        std::string feature;
    };
    using Variant = std::variant<Invalid, NotEnabled>;
};

// A compression name that the archive build does not accept.
class KparCompressionError final : public model::VariantError<KparCompressionErrorVariants> {
public:
    using VariantError::VariantError;

    std::string message() const override;
};

// "STORED" or "DEFLATED", exactly as written (case matters); the names of the methods the build
// cannot write ask for their feature, anything else is invalid.
std::expected<KparCompression, KparCompressionError> parse_kpar_compression(std::string name);

} // namespace bundra::operations
