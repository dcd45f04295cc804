/*
 * Defines the failures an in-memory project can report, as one variant type wrapped in an error
 * class.
 */
#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/error/io_error.hpp"

#include <string>
#include <variant>

namespace bundra::project {

struct MemoryProjectErrorVariants {
    struct AlreadyExists {
        std::string message;
    };
    struct FileNotFound {
        std::string path;
    };
    // Keeps the reader's own error whole, so that the message can print its cause after the fixed
    // text.
    struct IoRead {
        platform::IoError error;
    };
    struct MissingInfoMeta {};

    using Variant = std::variant<AlreadyExists, FileNotFound, IoRead, MissingInfoMeta>;
};

// The failure of a project held in memory.
class MemoryProjectError final : public model::VariantError<MemoryProjectErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
};

} // namespace bundra::project
