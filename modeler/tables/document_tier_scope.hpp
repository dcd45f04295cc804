#pragma once

#include "modeler/bridge/mirrored_enums.hpp"
#include "modeler/bridge/model_wrapper.hpp"
#include "pyapi/ref.hpp"

#include <unordered_map>

namespace quarve::tables {

// While one lives on a thread, `document_of` keeps the document of each element and
// `document_tier_of` the tier of each document they read on that thread: a render asks about the
// same element's document several times per row (library filter, source link, read-only check),
// and neither changes while a render holds the interpreter lock. Scopes nest; an inner one keeps
// its own. Needs the interpreter lock for its whole life.
class DocumentTierScope {
public:
    DocumentTierScope();
    ~DocumentTierScope();
    DocumentTierScope(const DocumentTierScope&) = delete;
    DocumentTierScope& operator=(const DocumentTierScope&) = delete;

    // The innermost scope of this thread, if any.
    static DocumentTierScope* active();

    const bridge::DocumentTier* find(pyapi::Borrowed document) const;
    void keep(pyapi::Borrowed document, bridge::DocumentTier tier);

    const bridge::Document* find_document(pyapi::Borrowed element) const;
    void keep_document(pyapi::Borrowed element, const bridge::Document& document);

private:
    struct Kept {
        pyapi::Ref document; // held, so that its address names it for the scope's life
        bridge::DocumentTier tier;
    };
    struct KeptDocument {
        pyapi::Ref element; // held, so that its address names it for the scope's life
        bridge::Document document;
    };
    std::unordered_map<PyObject*, Kept> tiers_;
    std::unordered_map<PyObject*, KeptDocument> documents_;
    DocumentTierScope* outer_;
};

} // namespace quarve::tables
