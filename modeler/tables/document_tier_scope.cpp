/*
 * Keeps a per-thread chain of caches, linked through outer_, for documents and their tiers.
 * Lookups search only the scope they are called on, not the outer ones. Scopes must end in reverse
 * order of creation, or innermost_scope would point at the wrong one.
 */
#include "modeler/tables/document_tier_scope.hpp"

namespace quarve::tables {
namespace {

thread_local DocumentTierScope* innermost_scope = nullptr;

} // namespace

DocumentTierScope::DocumentTierScope() : outer_(innermost_scope) { innermost_scope = this; }

DocumentTierScope::~DocumentTierScope() { innermost_scope = outer_; }

DocumentTierScope* DocumentTierScope::active() { return innermost_scope; }

const bridge::DocumentTier* DocumentTierScope::find(pyapi::Borrowed document) const {
    auto found = tiers_.find(document.get());
    return found == tiers_.end() ? nullptr : &found->second.tier;
}

void DocumentTierScope::keep(pyapi::Borrowed document, bridge::DocumentTier tier) {
    // A first entry stays: keeping the same document again changes nothing.
    tiers_.try_emplace(document.get(), Kept{document.new_ref(), tier});
}

const bridge::Document* DocumentTierScope::find_document(pyapi::Borrowed element) const {
    auto found = documents_.find(element.get());
    return found == documents_.end() ? nullptr : &found->second.document;
}

void DocumentTierScope::keep_document(pyapi::Borrowed element, const bridge::Document& document) {
    documents_.try_emplace(element.get(), KeptDocument{element.new_ref(), document.view().to_owned()});
}

} // namespace quarve::tables
