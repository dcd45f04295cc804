#pragma once

#include "core/model/env_put_project_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

struct InstallErrorVariants {
    struct AlreadyInstalled {
        std::string iri;
    };
    struct AlreadyInstalledVersion {
        std::string iri;
        std::string version;
    };
    struct AlreadyInstalledUnknownVersion {
        std::string iri;
    };
    // The environment membership error.
    struct EnvRead {
        platform::ErrorPtr error;
    };
    // The read error of the project being installed (any storage kind).
    struct ProjectRead {
        platform::ErrorPtr error;
    };
    struct MissingSpec {};
    struct Installation {
        EnvPutProjectError error;
    };
    using Variant = std::variant<AlreadyInstalled, AlreadyInstalledVersion, AlreadyInstalledUnknownVersion, EnvRead,
                                 ProjectRead, MissingSpec, Installation>;
};

// Failure of installing one project into the local environment. Every held error is inline,
// so no variant has a cause.
class InstallError final : public VariantError<InstallErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
};

} // namespace bundra::model
