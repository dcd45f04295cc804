#pragma once

#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <variant>

namespace bundra::index {

// The failure of initialising a local package index.
class IndexInitError final : public platform::Error {
public:
    // The directory already holds an `index.json`.
    struct AlreadyExists {};
    // Writing `index.json` failed; the file-system error is the cause.
    struct WriteFailure {
        platform::fs::FsIoError error;
    };
    using Variant = std::variant<AlreadyExists, WriteFailure>;

    template <class V>
    requires std::constructible_from<Variant, V&&> IndexInitError(V&& variant) : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;
    const platform::Error* source() const override;

private:
    Variant variant_;
};

} // namespace bundra::index
