#pragma once

#include "modeler/tables/matrix_assembly.hpp"
#include "platform/error/io_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace quarve::tables {

// Writes the matrix's labels and marks in the engine's CSV dialect (formula guard, quoting) through a temporary file
// beside `output_path` that replaces it only when complete. False, touching nothing, when the matrix has no rows or no
// columns.
std::expected<bool, platform::IoError> write_matrix_csv(const RenderedMatrix& matrix, const std::string& output_path,
                                                        bool byte_order_mark);

} // namespace quarve::tables
