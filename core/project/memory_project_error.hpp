#pragma once

#include "platform/error/error.hpp"
#include "platform/error/io_error.hpp"

#include <string>
#include <variant>

namespace bundra::project {

// The failure of a project held in memory.
class MemoryProjectError final : public platform::Error {
public:
    struct AlreadyExists {
        std::string message;
    };
    struct FileNotFound {
        std::string path;
    };
    struct IoRead {
        platform::IoError error;
    };
    struct MissingInfoMeta {};

    using Variant = std::variant<AlreadyExists, FileNotFound, IoRead, MissingInfoMeta>;

    template <class V>
    requires std::constructible_from<Variant, V&&> MemoryProjectError(V&& variant)
        : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;

private:
    Variant variant_;
};

} // namespace bundra::project
