/*
 * Turns a failed IRI canonicalization into an index path error, choosing the variant by the type
 * of the cause and copying the IRI text and that cause out of it.
 */
#include "core/index/index_path_error.hpp"

#include <fmt/format.h>

namespace bundra::index {
namespace {

IndexPathError::Variant from_canonical(const model::CanonicalIriError& error) {
    if (const auto* purl = std::get_if<model::PurlError>(&error.cause()))
        return IndexPathError::MalformedBundraPurl{error.text(), *purl};
    // std::get throws if the cause is neither of the two types handled here.
    return IndexPathError::MalformedIri{error.text(), std::get<model::IriNormalizationError>(error.cause())};
}

} // namespace

IndexPathError::IndexPathError(const model::CanonicalIriError& error) : VariantError(from_canonical(error)) {}

std::string IndexPathError::message() const {
    if (const auto* e = std::get_if<MalformedBundraPurl>(&variant()))
        return fmt::format("malformed `pkg:bundra` IRI `{}`", e->iri);
    return fmt::format("cannot canonicalize IRI `{}` for `_iri` bucket", std::get<MalformedIri>(variant()).iri);
}

// The pointer leads into this error and is valid only while it lives.
const platform::Error* IndexPathError::source() const {
    return std::visit([](const auto& e) -> const platform::Error* { return &e.source; }, variant());
}

} // namespace bundra::index
