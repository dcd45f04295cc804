#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/table_csv_sink.hpp"
#include "modeler/tables/tables_result.hpp"
#include "modeler/tables/view_definitions.hpp"

#include <string_view>

namespace quarve::tables {

// Renders the flat table view at `view_path` into the sink: the header, then the rows one at a
// time as they are built. On failure the sink keeps what it received; callers discard it.
TablesResult<void> render_table_view(bridge::ModelRef model, const ViewDefinitions& definitions,
                                     std::string_view view_path, TableCsvSink& sink);

} // namespace quarve::tables
