#pragma once

#include "modeler/bridge/cast_error.hpp"
#include "modeler/bridge/element_id.hpp"
#include "modeler/bridge/mirrored_enums.hpp"
#include "modeler/bridge/model_wrapper.hpp"
#include "pyapi/python_error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quarve::tables {

// Counts that reach users are unsigned 32-bit and saturate.
inline std::uint32_t saturating_count(std::size_t size) {
    return size > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(size);
}
inline std::uint32_t saturating_add(std::uint32_t left, std::uint32_t right) {
    return right > UINT32_MAX - left ? UINT32_MAX : left + right;
}

struct ElementIdHash {
    std::size_t operator()(const bridge::ElementId& id) const noexcept;
};
using ElementIdSet = std::unordered_set<bridge::ElementId, ElementIdHash>;

// Model objects compared by identity. Each member is held, so no address can be reused by a
// new object while the set lives.
class IdentitySet {
public:
    // True when the object was not a member yet.
    bool insert(pyapi::Borrowed object);
    bool contains(pyapi::Borrowed object) const { return members_.contains(object.get()); }

private:
    std::unordered_set<PyObject*> members_;
    std::vector<pyapi::Ref> held_;
};

// The label of a view whose qualified name cannot be read: "<unknown view>".
std::string unknown_view_label();

// The text of a qualified name (its own `__str__`, which must give a `str`); nothing when that
// fails, and the Python error is dropped.
std::optional<std::string> qualified_name_text(bridge::QualifiedName name);

// A type's direct supertypes: the `elements` of its `heritage`, in the package's order.
pyapi::PyResult<std::vector<bridge::Type>> heritage_types(bridge::TypeRef type);

// The elements of a namespace's body (`children.elements`), in order.
pyapi::PyResult<std::vector<bridge::Element>> body_elements(bridge::NamespaceRef scope);

// A type's direct supertypes and its owned features, each in the package's order.
struct OwnedFeatures {
    std::vector<bridge::Type> heritage;
    std::vector<bridge::Feature> features;
};
pyapi::PyResult<OwnedFeatures> owned_features_of(bridge::TypeRef type);

// A view usage taken as a type: the cast cannot fail for a sound package, so a failure is the
// upcast invariant's internal error.
bridge::TypeRef expect_type_upcast(std::expected<bridge::TypeRef, bridge::CastError>&& outcome);

// The element's document (`document`), read once per element while a `DocumentTierScope` lives.
pyapi::PyResult<bridge::Document> document_of(bridge::ElementRef element);

// The tier of the element's document (`document.document_tier`).
pyapi::PyResult<bridge::DocumentTier> document_tier_of(bridge::ElementRef element);
pyapi::PyResult<bool> is_standard_library_element(bridge::ElementRef element);

// Removes the elements of standard-library documents, keeping the order of the others; an element
// whose tier cannot be read stays (its failure is dropped).
void drop_library_elements(std::vector<bridge::Element>& elements);

} // namespace quarve::tables
