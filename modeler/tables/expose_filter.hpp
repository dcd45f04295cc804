#pragma once

#include "modeler/bridge/element_id.hpp"
#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/log_targets.hpp"
#include "modeler/tables/support_routines.hpp"
#include "modeler/tables/tables_result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables {

// The elements reached so far by the expansion of exposed elements, each once, in the order
// they were reached.
class ExposedSet {
public:
    bool contains(const bridge::ElementId& id) const { return ids_.contains(id); }
    // Adds the element under its id; false (and nothing added) when the id is there already.
    bool add(const bridge::ElementId& id, bridge::Element element);
    const std::vector<bridge::Element>& elements() const { return elements_; }
    std::vector<bridge::Element> into_elements() && { return std::move(elements_); }

private:
    ElementIdSet ids_;
    std::vector<bridge::Element> elements_;
};

// What the filter step keeps: the elements that passed every condition, in input order (without
// repeated ids when the view has a condition), and how many elements were dropped because an
// evaluation failed or reported a fatal problem (saturating).
struct FilterOutcome {
    std::vector<bridge::Element> kept;
    std::uint32_t error_count = 0;
};

// The elements the view's expose clauses reach, shaped by the three view settings: reference
// usages and abstract types are dropped unless included, and with `expose_features_and_heritage`
// the list is replaced by its expansion through heritage and owned features.
pyapi::PyResult<std::vector<bridge::Element>> collect_exposed_elements(bridge::ViewUsageRef view,
                                                                       bool include_reference_elements,
                                                                       bool include_abstract_elements,
                                                                       bool expose_features_and_heritage);

// Adds what `type` reaches to `set`, depth first: its heritage types outside the standard
// library, then the targets of its owned features, walking into each new type.
pyapi::PyResult<void> expand_features_and_heritage(bridge::TypeRef type, ExposedSet& set,
                                                   bool include_reference_elements, bool include_abstract_elements);

// Keeps the elements for which every filter condition of the view holds. A failed evaluation or
// a fatal report drops the element, counts it and logs warnings at `log_targets::view_lookup`.
pyapi::PyResult<FilterOutcome> evaluate_view_filter(bridge::ViewUsageRef view, std::vector<bridge::Element> elements,
                                                    bridge::StdlibRef stdlib);

// The text value of the member `name` of an element: nothing when the element is no namespace,
// the member is missing, no feature or without a value expression, or when its evaluation fails.
TablesResult<std::optional<std::string>> resolve_namespace_expression(bridge::ElementRef element,
                                                                      std::string_view name);

// The first of the element's declared name, declared short name and qualified name text that is
// present (an empty text counts).
pyapi::PyResult<std::optional<std::string>> element_name_texts(bridge::ElementRef element);

// Adds a reference subsetting of `chain` (one feature, or a feature chain of several) to the
// heritage of a type.
TablesResult<void> append_chain_or_single(bridge::HeritageRef heritage, const std::vector<bridge::Feature>& chain);

} // namespace quarve::tables
