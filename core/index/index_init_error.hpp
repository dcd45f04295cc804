#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <variant>

namespace bundra::index {

struct IndexInitErrorVariants {
    // The directory already holds an `index.json`.
    struct AlreadyExists {};
    // Writing `index.json` failed; the file-system error is the cause.
    struct WriteFailure {
        platform::fs::FsIoError error;
    };
    using Variant = std::variant<AlreadyExists, WriteFailure>;
};

// The failure of initialising a local package index.
class IndexInitError final : public model::VariantError<IndexInitErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::index
