#pragma once

#include "core/model/validation_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/json/json_value.hpp"
#include "platform/semver/semver_error.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace bundra::model {

// What setting a usage's version constraint did.
struct UsageConstraintOutcome {
    struct NotFound {
        friend bool operator==(const NotFound&, const NotFound&) = default;
    };
    struct Unchanged {
        std::optional<std::string> constraint;
        friend bool operator==(const Unchanged&, const Unchanged&) = default;
    };
    struct Changed {
        std::optional<std::string> old_constraint;
        std::optional<std::string> new_constraint;
        friend bool operator==(const Changed&, const Changed&) = default;
    };

    using Status = std::variant<NotFound, Unchanged, Changed>;

    // The identifier searched for, a shorthand expanded.
    std::string identifier;
    Status status;
};

struct UsageConstraintErrorVariants {
    struct InvalidConstraint {
        std::string constraint;
        platform::semver::SemverError source;
    };
    // Transparent.
    struct MalformedUsage {
        InterchangeProjectValidationError source;
    };
    struct NotAnObject {};
    struct UsageNotAnArray {};
    struct Ambiguous {
        std::string resource;
        std::size_t count;
    };
    // `kind`: "directory" or "KPAR path".
    struct UsageCannotHoldConstraint {
        std::string identifier;
        std::string kind;
    };

    using Variant = std::variant<InvalidConstraint, MalformedUsage, NotAnObject, UsageNotAnArray, Ambiguous,
                                 UsageCannotHoldConstraint>;
};

// Why the constraint of a usage in `.project.json` cannot be set.
class UsageConstraintError final : public VariantError<UsageConstraintErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

// A `{publisher}/{name}` text without `:` becomes its `pkg:bundra/` package URL, which must be
// canonical; every other text is returned unchanged.
std::expected<std::string, platform::ErrorPtr> expand_usage_shorthand(std::string_view identifier);

// Sets (or, without `constraint`, removes) "versionConstraint" of the one resource usage that
// refers to `identifier` in a parsed `.project.json`. Other members and usages keep their order;
// a failure leaves the document unchanged. The text is written as given, not in canonical form.
std::expected<UsageConstraintOutcome, UsageConstraintError>
set_usage_constraint_in_value(platform::json::Value& document, std::string_view identifier,
                              std::optional<std::string_view> constraint);

} // namespace bundra::model
