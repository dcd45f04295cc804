#pragma once

#include "core/model/project_file_read_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

// Failure of the lock command. Every variant shows the error it holds as it is, with that
// error's causes.
class LockProjectsError final : public platform::Error {
public:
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

    template <class V>
    requires std::constructible_from<Variant, V&&> LockProjectsError(V&& variant)
        : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }
    std::string message() const override;
    const platform::Error* source() const override;

private:
    const platform::Error& held() const;

    Variant variant_;
};

} // namespace bundra::model
