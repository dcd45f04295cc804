#pragma once

#include "platform/error/error.hpp"
#include "platform/error/io_error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

// The read error of a project, or the failure of reading one of its files directly.
class ProjectFileReadError final : public platform::Error {
public:
    struct FileRead {
        std::string path;
        platform::IoError error;
    };
    // The project's read error (any storage kind); shown as it is, with its own cause.
    struct ProjectRead {
        platform::ErrorPtr error;
    };
    using Variant = std::variant<FileRead, ProjectRead>;

    template <class V>
    requires std::constructible_from<Variant, V&&> ProjectFileReadError(V&& variant)
        : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;
    const platform::Error* source() const override;

private:
    Variant variant_;
};

} // namespace bundra::model
