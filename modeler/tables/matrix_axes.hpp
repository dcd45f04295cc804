#pragma once

#include "modeler/tables/element_display_label.hpp"

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/feature_tree.hpp"
#include "modeler/tables/source_links.hpp"
#include "modeler/tables/tables_result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables {

// Where an element stands in a project document, 1-based.
using ElementLocation = SourceRange;

// What one part of a matrix view (rows, columns or cells) keeps.
struct ViewPartElements {
    // Exposed, filtered, without standard-library elements, in exposure order.
    std::vector<bridge::Element> elements;
    std::uint32_t filter_errors = 0;
    // The id texts of every exposed element before the filter, when asked for.
    std::optional<IdTextSet> exposed_ids;
};

// One row or column of a matrix; plain values only, no model reference.
// One header entry of a matrix axis: the element's display label.
using MatrixAxisElement = ElementLabel;

TablesResult<ViewPartElements> collect_view_part_elements(bridge::ModelRef model, bridge::ViewUsageRef part,
                                                          bool want_exposed_ids);

TablesResult<std::vector<MatrixAxisElement>> build_axis_elements(const std::vector<bridge::Element>& elements,
                                                                 std::string_view representation);

// Whether the part exposes (filters not applied) an element with the id text under these flags.
TablesResult<bool> is_exposed_by_view_part(bridge::ViewUsageRef part, std::string_view id,
                                           bool include_reference_elements, bool include_abstract_elements,
                                           bool expose_features_and_heritage);

} // namespace quarve::tables
