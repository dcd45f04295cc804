#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

struct SolverResolutionErrorVariants {
    // The resolver's own error, inline.
    struct Resolution {
        platform::ErrorPtr error;
    };
    struct NotFound {
        std::string usage;
        std::string reason;
    };
    struct NoValidCandidates {
        std::string usage;
    };
    struct UnsupportedUsageType {
        std::string usage;
        std::string reason;
    };
    struct Unresolvable {
        std::string usage;
        std::string reason;
    };
    struct ResolvedError {
        std::string usage;
        platform::ErrorPtr source;
    };
    struct InvalidProject {
        std::string usage;
        platform::ErrorPtr source;
    };
    struct MissingVersion {
        std::string usage;
    };
    struct MissingUsage {
        std::string usage;
    };
    struct InvalidResolvedVersion {
        std::string usage;
        platform::ErrorPtr source;
    };
    struct VersionObtain {
        std::string usage;
        platform::ErrorPtr source;
    };
    struct UsageObtain {
        std::string usage;
        platform::ErrorPtr source;
    };
    using Variant =
        std::variant<Resolution, NotFound, NoValidCandidates, UnsupportedUsageType, Unresolvable, ResolvedError,
                     InvalidProject, MissingVersion, MissingUsage, InvalidResolvedVersion, VersionObtain, UsageObtain>;
};

// Failure of resolving one usage while versions are solved; shown inside the solver's own
// failure messages. `usage` is the usage in its display form. The `source` errors are not part
// of any message; they are the cause, so a printed chain keeps them.
class SolverResolutionError final : public VariantError<SolverResolutionErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::model
