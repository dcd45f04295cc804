#pragma once

#include "core/model/canonical_iri.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <variant>

namespace bundra::index {

// Why a project IRI has no place in an index. Both variants keep the IRI as given and the
// reason as their cause.
class IndexPathError final : public platform::Error {
public:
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

    explicit IndexPathError(Variant variant) : variant_(std::move(variant)) {}
    explicit IndexPathError(const model::CanonicalIriError& error);

    const Variant& variant() const { return variant_; }
    std::string message() const override;
    const platform::Error* source() const override;

private:
    Variant variant_;
};

} // namespace bundra::index
