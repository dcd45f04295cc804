#pragma once

#include "modeler/tables/matrix_assembly.hpp"

#include <string_view>

namespace quarve::tables {

// The matrix view at `view_path`: the editable build where its type specializes the editable
// matrix view, the read-only build otherwise.
TablesResult<PopulatedMatrix> populate_matrix(bridge::ModelRef model, std::string_view view_path,
                                              LoadProgress* progress);

} // namespace quarve::tables
