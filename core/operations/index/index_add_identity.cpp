/*
 * Decides under which canonical IRI an added archive is filed. Without an IRI from the user, the
 * project's publisher and name are checked, normalized and joined into a package URL; with one, it
 * is parsed first, and only a package URL is compared with the project. The publisher is checked
 * before the name, so a project with both wrong reports the publisher. The first failed check ends
 * the work and returns its error, mostly with a hint.
 */
#include "core/operations/index/index_add_identity.hpp"

#include "core/model/purl.hpp"
#include "core/operations/index/index_hints.hpp"

namespace bundra::operations {
namespace {

using Result = std::expected<model::CanonicalIri, IndexAddFailure>;

// Wraps any alternative of `IndexAddError`, so a check can return it directly whatever the
// expected value type is.
template <class Variant>
std::unexpected<IndexAddFailure> identity_failure(Variant variant, std::optional<std::string> hint = std::nullopt) {
    return std::unexpected(IndexAddFailure{IndexAddError(std::move(variant)), std::move(hint)});
}

using Checked = std::expected<std::string, IndexAddFailure>;

// Validates the text as written and normalizes only what passed. The error keeps the written form,
// so the user can find it in the project. The flag is false here and true for names.
Checked checked_publisher(const std::string& publisher, std::string_view kpar_path) {
    if (!model::normalized_segment_is_valid(publisher, false))
        return identity_failure(IndexAddError::InvalidPublisherInProject{std::string(kpar_path), publisher},
                                hint_publisher_rules());
    return model::normalize_purl_segment(publisher);
}

Checked checked_name(std::string_view name, std::string_view kpar_path) {
    if (!model::normalized_segment_is_valid(name, true))
        return identity_failure(IndexAddError::InvalidNameInProject{std::string(name), std::string(kpar_path)},
                                hint_name_rules());
    return model::normalize_purl_segment(name);
}

// A package URL given by the user: the project must name the same publisher and name.
Result agreeing_purl(const std::string& iri, model::CanonicalIri::Purl purl,
                     const std::optional<std::string>& publisher, std::string_view name, std::string_view kpar_path) {
    // Without a publisher there is nothing to compare the URL with; the hint suggests the URL's
    // own publisher, which would make the two agree.
    if (!publisher)
        return identity_failure(IndexAddError::MissingPublisherSpecifiedInIri{iri, purl.publisher},
                                hint_set_publisher(purl.publisher));
    auto normalized_publisher = checked_publisher(*publisher, kpar_path);
    if (!normalized_publisher) return std::unexpected(std::move(normalized_publisher.error()));
    // Only the project's side is normalized here; the URL's side is compared as
    // `iri_to_index_path` returned it.
    if (*normalized_publisher != purl.publisher)
        return identity_failure(
            IndexAddError::InconsistentPublisher{iri, purl.publisher, std::move(*normalized_publisher)},
            hint_iri_not_needed());
    auto normalized_name = checked_name(name, kpar_path);
    if (!normalized_name) return std::unexpected(std::move(normalized_name.error()));
    if (*normalized_name != purl.name)
        return identity_failure(IndexAddError::InconsistentName{iri, purl.name, std::move(*normalized_name)},
                                hint_iri_not_needed());
    return model::CanonicalIri{std::move(purl)};
}

} // namespace

Result index_add_identity(const std::optional<std::string>& iri, const std::optional<std::string>& publisher,
                          std::string_view name, std::string_view kpar_path) {
    if (!iri) {
        if (!publisher) return identity_failure(IndexAddError::MissingPublisherAndIri{}, hint_set_any_publisher());
        auto normalized_publisher = checked_publisher(*publisher, kpar_path);
        if (!normalized_publisher) return std::unexpected(std::move(normalized_publisher.error()));
        auto normalized_name = checked_name(name, kpar_path);
        if (!normalized_name) return std::unexpected(std::move(normalized_name.error()));
        return model::CanonicalIri{
            model::CanonicalIri::Purl{std::move(*normalized_publisher), std::move(*normalized_name)}};
    }
    auto canonical = model::iri_to_index_path(*iri);
    if (!canonical) return identity_failure(IndexAddError::InvalidIri{index::IndexPathError(canonical.error())});
    // The move empties `canonical`, which is fine as this branch returns; the last line is reached
    // only with the other forms, still intact.
    if (auto* purl = std::get_if<model::CanonicalIri::Purl>(&canonical->form))
        return agreeing_purl(*iri, std::move(*purl), publisher, name, kpar_path);
    // Publisher and name are not looked at here, so a project without a publisher passes this
    // step.
    return std::move(*canonical);
}

} // namespace bundra::operations
