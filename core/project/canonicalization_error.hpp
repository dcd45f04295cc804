#pragma once

#include "core/model/project_file_read_error.hpp"
#include "platform/error/error.hpp"
#include "platform/error/io_error.hpp"

#include <string>
#include <utility>
#include <variant>

namespace bundra::project {

// The failure of a canonical checksum over a project whose reads fail with `E`: the typed form of
// `model::ProjectFileReadError`, so that each kind can take its own error back out.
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
        return model::ProjectFileReadError(model::ProjectFileReadError::FileRead{file.path, file.error}).message();
    }

    const platform::Error* source() const override {
        if (const auto* read = std::get_if<ProjectRead>(&variant_)) return read->error.source();
        return nullptr;
    }

private:
    Variant variant_;
};

} // namespace bundra::project
