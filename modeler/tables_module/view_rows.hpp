#pragma once

#include "modeler/tables/view_definitions.hpp"
#include "modeler/tables_module/view_records.hpp"

#include <cstddef>
#include <vector>

namespace quarve::tables_module {

// One row of an enumerated view, its file name not yet planned. Fails with the first exception
// of an attribute read or `__str__` call, or the conversion TypeError of a name that is not a
// `str` or a path that is not a `Path`.
pyapi::PyResult<ViewRow> next_view_row(bridge::ViewUsageRef view, tables::ViewType kind);

// The rows of the enumeration, in its order, each with the file name planned for the whole
// enumeration and, on the first member of each group of clashing names, the contention note.
pyapi::PyResult<std::vector<ViewRow>> build_view_rows(const std::vector<tables::ListedView>& views,
                                                      std::size_t max_file_name_length);

} // namespace quarve::tables_module
