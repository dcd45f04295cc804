#pragma once

#include "core/model/project_file_read_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

struct LockProjectsErrorVariants {
    // The read error of the project being locked (any storage kind).
    struct InputProjectError {
        platform::ErrorPtr error;
    };
    struct InputProjectCanonicalizationError {
        ProjectFileReadError error;
    };
    // The error of computing the lock.
    struct LockError {
        platform::ErrorPtr error;
    };
    using Variant = std::variant<InputProjectError, InputProjectCanonicalizationError, LockError>;
};

// Failure of the lock command. Every variant shows the error it holds as it is, with that
// error's causes.
class LockProjectsError final : public VariantError<LockProjectsErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;

private:
    const platform::Error& held() const;
};

} // namespace bundra::model
