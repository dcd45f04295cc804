#pragma once

#include "core/model/canonical_iri.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::index {

struct IndexPathErrorVariants {
    // A `pkg:bundra/` IRI that the package-URL rules reject.
    struct MalformedBundraPurl {
        std::string iri;
        model::PurlError source;
    };
    // Any other IRI that does not parse, or whose host has no ASCII form.
    struct MalformedIri {
        std::string iri;
        model::IriNormalizationError source;
    };
    using Variant = std::variant<MalformedBundraPurl, MalformedIri>;
};

// Why a project IRI has no place in an index. Both variants keep the IRI as given and the
// reason as their cause.
class IndexPathError final : public model::VariantError<IndexPathErrorVariants> {
public:
    using VariantError::VariantError;
    explicit IndexPathError(const model::CanonicalIriError& error);

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::index
