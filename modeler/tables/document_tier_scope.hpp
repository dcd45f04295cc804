#pragma once

#include "modeler/bridge/mirrored_enums.hpp"
#include "pyapi/ref.hpp"

#include <unordered_map>

namespace quarve::tables {

// While one lives on a thread, `document_tier_of` keeps the tier of each document it reads on
// that thread: a render asks the same few documents for their tier several times per row, and a
// tier does not change while a render holds the interpreter lock. Scopes nest; an inner one keeps
// its own tiers. Needs the interpreter lock for its whole life.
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

private:
    struct Kept {
        pyapi::Ref document; // held, so that its address names it for the scope's life
        bridge::DocumentTier tier;
    };
    std::unordered_map<PyObject*, Kept> tiers_;
    DocumentTierScope* outer_;
};

} // namespace quarve::tables
