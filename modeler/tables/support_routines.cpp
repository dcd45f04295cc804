/*
 * Reads of the Python model that the table code shares: supertypes, namespace bodies, documents
 * and their tiers, plus hashing and identity sets for model objects. The list readers chain
 * several bridge calls and stop at the first one that fails, handing its error on. The library
 * test rests on the tier read, which rests on the document read. Both of those look first in the
 * active `DocumentTierScope`, if there is one, and store there what they had to read.
 */
#include "modeler/tables/support_routines.hpp"

#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/document_tier_scope.hpp"

#include <cstdint>
#include <cstring>

namespace quarve::tables {

// Folds the first 16 bytes of the identifier into one number; copying them out avoids any demand
// on their alignment. The multiplication keeps the two halves from cancelling: with a plain xor,
// each identifier with equal halves would hash to 0.
std::size_t ElementIdHash::operator()(const bridge::ElementId& id) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, id.bytes.data(), sizeof high);
    std::memcpy(&low, id.bytes.data() + sizeof high, sizeof low);
    return static_cast<std::size_t>(high ^ (low * 0x9e3779b97f4a7c15ULL));
}

bool IdentitySet::insert(pyapi::Borrowed object) {
    // A repeated object returns here, before a reference is taken, so `held_` has one reference
    // per member.
    if (!members_.insert(object.get()).second) return false;
    held_.push_back(object.new_ref());
    return true;
}

std::string unknown_view_label() { return "<unknown view>"; }

std::optional<std::string> qualified_name_text(bridge::QualifiedName name) {
    auto text = bridge::object_str(name.object());
    if (!text) return std::nullopt;
    return std::move(*text);
}

pyapi::PyResult<std::vector<bridge::Type>> heritage_types(bridge::TypeRef type) {
    auto heritage = bridge::type_heritage(type);
    if (!heritage) return std::unexpected(std::move(heritage.error()));
    auto general = bridge::heritage_elements(heritage->view());
    if (!general) return std::unexpected(std::move(general.error()));
    return bridge::list_type_vec(general->object());
}

pyapi::PyResult<std::vector<bridge::Element>> body_elements(bridge::NamespaceRef scope) {
    auto body = bridge::namespace_children(scope);
    if (!body) return std::unexpected(std::move(body.error()));
    auto elements = bridge::namespace_body_elements(body->view());
    if (!elements) return std::unexpected(std::move(elements.error()));
    return bridge::list_element_vec(elements->object());
}

pyapi::PyResult<OwnedFeatures> owned_features_of(bridge::TypeRef type) {
    auto general = heritage_types(type);
    if (!general) return std::unexpected(std::move(general.error()));
    auto owned = bridge::py_getattr(type.object(), "owned_features");
    if (!owned) return std::unexpected(std::move(owned.error()));
    // `owned_features` has to be a lazy iterator; anything else ends as a Python type error rather
    // than an empty list.
    auto iterator = bridge::or_type_error(bridge::cast_lazy_iterator_ref(*owned));
    if (!iterator) return std::unexpected(std::move(iterator.error()));
    auto features = bridge::collect_feature_vec(*iterator);
    if (!features) return std::unexpected(std::move(features.error()));
    return OwnedFeatures{std::move(*general), std::move(*features)};
}

bridge::TypeRef expect_type_upcast(std::expected<bridge::TypeRef, bridge::CastError>&& outcome) {
    return bridge::expect_upcast(std::move(outcome));
}

pyapi::PyResult<bridge::Document> document_of(bridge::ElementRef element) {
    DocumentTierScope* scope = DocumentTierScope::active();
    if (scope) {
        if (const bridge::Document* kept = scope->find_document(element.object())) return kept->view().to_owned();
    }
    auto document = bridge::element_document(element);
    // Only a successful read is kept, so a failed one is tried again at the next call.
    if (document && scope) scope->keep_document(element.object(), *document);
    return document;
}

// The tier is kept per document, not per element: within one scope, 500 elements of the same
// document cost one read of `document_tier`.
pyapi::PyResult<bridge::DocumentTier> document_tier_of(bridge::ElementRef element) {
    auto document = document_of(element);
    if (!document) return std::unexpected(std::move(document.error()));
    DocumentTierScope* scope = DocumentTierScope::active();
    if (scope) {
        if (const bridge::DocumentTier* kept = scope->find(document->object())) return *kept;
    }
    auto tier_object = bridge::py_getattr(document->object(), "document_tier");
    if (!tier_object) return std::unexpected(std::move(tier_object.error()));
    auto tier = bridge::document_tier_from_py(*tier_object);
    if (tier && scope) scope->keep(document->object(), *tier);
    return tier;
}

pyapi::PyResult<bool> is_standard_library_element(bridge::ElementRef element) {
    auto tier = document_tier_of(element);
    if (!tier) return std::unexpected(std::move(tier.error()));
    return *tier == bridge::DocumentTier::StandardLibrary;
}

void drop_library_elements(std::vector<bridge::Element>& elements) {
    std::erase_if(elements, [](const bridge::Element& element) {
        // The first test is whether the tier could be read, the second is the answer itself.
        auto library = is_standard_library_element(element.view());
        return library && *library;
    });
}

} // namespace quarve::tables
