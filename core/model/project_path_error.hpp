#pragma once

#include "platform/error/error.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace bundra::model {

// Why a checked join refused a path.
enum class UnsafePathReason { InvalidFilename, EscapesOriginal, UnexpectedPrefix, UnexpectedRoot };

std::string_view unsafe_path_reason_text(UnsafePathReason reason);

// A path that may not be placed under a project or environment directory. Paths are kept as
// the caller wrote them.
class ProjectPathError final : public platform::Error {
public:
    struct AbsolutePath {
        std::string path;
    };
    struct UnsafePath {
        std::string path;
        UnsafePathReason reason;
    };
    using Variant = std::variant<AbsolutePath, UnsafePath>;

    template <class V>
    requires std::constructible_from<Variant, V&&> ProjectPathError(V&& variant) : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;

private:
    Variant variant_;
};

} // namespace bundra::model
