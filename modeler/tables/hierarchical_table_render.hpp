#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/table_csv_sink.hpp"
#include "modeler/tables/tables_result.hpp"
#include "modeler/tables/view_definitions.hpp"

#include <functional>
#include <string_view>

namespace quarve::tables {

// Renders the hierarchical table view at `view_path` into the sink: the header, then every
// planned node's rows depth first, each row with its level and its parent row's index.
// `observe` sees each row before the sink does, for consumers that need more than the CSV text.
using TableRowObserver = std::function<void(const TableRow&)>;
TablesResult<void> render_hierarchical_table_view(bridge::ModelRef model, const ViewDefinitions& definitions,
                                                  std::string_view view_path, TableCsvSink& sink,
                                                  const TableRowObserver& observe = {});

} // namespace quarve::tables
