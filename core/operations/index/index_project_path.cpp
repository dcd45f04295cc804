/*
 * Derives from a canonical IRI both its listed text and its folder, branching on whether it is a
 * package URL.
 */
#include "core/operations/index/index_project_path.hpp"

#include "core/model/usage_search.hpp"
#include "platform/crypto/sha256.hpp"

namespace bundra::operations {

std::string canonical_iri_text(const model::CanonicalIri& iri) {
    if (const auto* purl = std::get_if<model::CanonicalIri::Purl>(&iri.form))
        return model::expand_purl_shorthand(purl->publisher, purl->name);
    return std::get<model::CanonicalIri::Text>(iri.form).iri;
}

std::string index_project_path(const model::CanonicalIri& iri) {
    // Publisher `acme` and name `wheel` give `acme/wheel`.
    if (const auto* purl = std::get_if<model::CanonicalIri::Purl>(&iri.form)) return purl->publisher + "/" + purl->name;
    // The hash gives a single folder name of 64 digits, whatever slashes or length the IRI has.
    return "_iri/" + platform::crypto::sha256_hex(std::get<model::CanonicalIri::Text>(iri.form).iri);
}

} // namespace bundra::operations
