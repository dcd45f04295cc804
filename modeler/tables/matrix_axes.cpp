/*
 * Turns one part of a matrix view into the elements it keeps, and those elements into header
 * entries. Collection runs exposure first, then the view's filter, then the removal of library
 * elements. The part's three include flags steer the exposure step. A failing step ends the call
 * with its error, so callers get no partial result.
 */
#include "modeler/tables/matrix_axes.hpp"

#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/expose_filter.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/support_routines.hpp"
#include "modeler/tables/view_settings.hpp"

namespace quarve::tables {

TablesResult<ViewPartElements> collect_view_part_elements(bridge::ModelRef model, bridge::ViewUsageRef part,
                                                          bool want_exposed_ids) {
    QUARVE_TABLES_TRY(include_abstract, evaluate_expression(part, "includeAbstractElements"));
    QUARVE_TABLES_TRY(include_reference, evaluate_expression(part, "includeReferenceElements"));
    QUARVE_TABLES_TRY(expose_heritage, evaluate_expression(part, "exposeFeaturesAndHeritage"));
    QUARVE_TABLES_TRY(lib, bridge::model_lib(model));
    QUARVE_TABLES_TRY(exposed, collect_exposed_elements(part, include_reference, include_abstract, expose_heritage));
    ViewPartElements result;
    // The ids must be taken here, because the filter call below moves `exposed` away. They
    // therefore also cover elements that the filter or the library step drops later.
    if (want_exposed_ids) {
        IdTextSet ids;
        for (const bridge::Element& element : exposed) {
            QUARVE_TABLES_TRY(id, bridge::element_element_id(element.view()));
            ids.insert(id.text());
        }
        result.exposed_ids = std::move(ids);
    }
    QUARVE_TABLES_TRY(filtered, evaluate_view_filter(part, std::move(exposed), lib.view()));
    result.filter_errors = filtered.error_count;
    result.elements = std::move(filtered.kept);
    drop_library_elements(result.elements);
    return result;
}

// Entry i labels `elements[i]`, as order and duplicates are kept. One failing label fails the
// whole axis.
TablesResult<std::vector<MatrixAxisElement>> build_axis_elements(const std::vector<bridge::Element>& elements,
                                                                 std::string_view representation) {
    std::vector<MatrixAxisElement> axis;
    axis.reserve(elements.size());
    for (const bridge::Element& element : elements) {
        QUARVE_TABLES_TRY(entry, element_display_label(element.view(), representation));
        axis.push_back(std::move(entry));
    }
    return axis;
}

// Walks the exposure anew on each call with the caller's flags, so a caller can probe other flag
// values without changing the view.
TablesResult<bool> is_exposed_by_view_part(bridge::ViewUsageRef part, std::string_view id,
                                           bool include_reference_elements, bool include_abstract_elements,
                                           bool expose_features_and_heritage) {
    QUARVE_TABLES_TRY(exposed, collect_exposed_elements(part, include_reference_elements, include_abstract_elements,
                                                        expose_features_and_heritage));
    for (const bridge::Element& element : exposed) {
        QUARVE_TABLES_TRY(element_id, bridge::element_element_id(element.view()));
        if (element_id.text() == id) return true;
    }
    return false;
}

} // namespace quarve::tables
