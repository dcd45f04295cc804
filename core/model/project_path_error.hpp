#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace bundra::model {

// Why a checked join refused a path.
enum class UnsafePathReason { InvalidFilename, EscapesOriginal, UnexpectedPrefix, UnexpectedRoot };

std::string_view unsafe_path_reason_text(UnsafePathReason reason);

struct ProjectPathErrorVariants {
    struct AbsolutePath {
        std::string path;
    };
    struct UnsafePath {
        std::string path;
        UnsafePathReason reason;
    };
    using Variant = std::variant<AbsolutePath, UnsafePath>;
};

// A path that may not be placed under a project or environment directory. Paths are kept as
// the caller wrote them.
class ProjectPathError final : public VariantError<ProjectPathErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
};

} // namespace bundra::model
