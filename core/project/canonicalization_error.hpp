#pragma once

#include "platform/error/error.hpp"
#include "platform/error/io_error.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <variant>

namespace bundra::project {

// The failure of a canonical checksum over a project whose reads fail with `E`.
template <class E>
class CanonicalizationError final : public platform::Error {
public:
    // The kind's own failure (reading a record, opening a source); shown as it is.
    struct ProjectRead {
        E error;
    };
    // Reading a source's bytes failed; `path` is the checksum map's key.
    struct FileRead {
        std::string path;
        platform::IoError error;
    };
    using Variant = std::variant<ProjectRead, FileRead>;

    template <class V>
    requires std::constructible_from<Variant, V&&> CanonicalizationError(V&& variant)
        : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }

    std::string message() const override {
        if (const auto* read = std::get_if<ProjectRead>(&variant_)) return read->error.message();
        const auto& file = std::get<FileRead>(variant_);
        return fmt::format("failed to read from file\n  `{}`:\n  {}", file.path, file.error.to_string());
    }

    const platform::Error* source() const override {
        if (const auto* read = std::get_if<ProjectRead>(&variant_)) return read->error.source();
        return nullptr;
    }

private:
    Variant variant_;
};

} // namespace bundra::project
