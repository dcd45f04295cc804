#include "modeler/tables/matrix_axes.hpp"

#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/expose_filter.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/support_routines.hpp"
#include "modeler/tables/view_settings.hpp"

namespace quarve::tables {
namespace {

std::optional<std::string> non_empty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

} // namespace

TablesResult<ViewPartElements> collect_view_part_elements(bridge::ModelRef model, bridge::ViewUsageRef part,
                                                          bool want_exposed_ids) {
    QUARVE_TABLES_TRY(include_abstract, evaluate_expression(part, "includeAbstractElements"));
    QUARVE_TABLES_TRY(include_reference, evaluate_expression(part, "includeReferenceElements"));
    QUARVE_TABLES_TRY(expose_heritage, evaluate_expression(part, "exposeFeaturesAndHeritage"));
    QUARVE_TABLES_TRY(lib, bridge::model_lib(model));
    QUARVE_TABLES_TRY(exposed, collect_exposed_elements(part, include_reference, include_abstract, expose_heritage));
    ViewPartElements result;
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
    result.elements.reserve(filtered.kept.size());
    for (bridge::Element& element : filtered.kept) {
        // An element whose tier cannot be read is kept: only a known library element goes.
        auto library = is_standard_library_element(element.view());
        if (library && *library) continue;
        result.elements.push_back(std::move(element));
    }
    return result;
}

TablesResult<MatrixAxisElement> element_display_label(bridge::ElementRef element, std::string_view representation) {
    QUARVE_TABLES_TRY(id, bridge::element_element_id(element));
    QUARVE_TABLES_TRY(name_read, bridge::element_name(element));
    QUARVE_TABLES_TRY(short_read, bridge::element_short_name(element));
    QUARVE_TABLES_TRY(qualified, bridge::element_qualified_name(element));
    auto name = non_empty(std::move(name_read));
    auto short_name = non_empty(std::move(short_read));
    std::optional<std::string> qualified_text;
    if (qualified) {
        QUARVE_TABLES_TRY(text, bridge::object_str(qualified->object()));
        qualified_text = non_empty(std::move(text));
    }
    MatrixAxisElement axis;
    axis.id = id.text();
    axis.qualified_name = qualified_text.value_or("Anonymous Element");
    if (!qualified_text && !name && !short_name)
        axis.note = "This element has no name. Right-click and use \"Go to source\" to navigate to it.";
    if (representation == "shortName")
        axis.label = short_name.value_or(name.value_or(axis.qualified_name));
    else if (representation == "qualifiedName")
        axis.label = axis.qualified_name;
    else
        axis.label = name.value_or(short_name.value_or(axis.qualified_name));
    QUARVE_TABLES_TRY(range, read_source_range(element));
    if (range && range->start_line && range->start_character) axis.location = std::move(*range);
    return axis;
}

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
