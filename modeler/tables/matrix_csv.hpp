#pragma once

#include "modeler/tables/matrix_assembly.hpp"
#include "platform/error/io_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace quarve::tables {

// "'" before a text that a spreadsheet would read as a formula (it starts with TAB, LF, CR, "+",
// "-", "=" or "@"); every other text unchanged.
std::string matrix_csv_guard(std::string_view text);

// Appends one CSV field, quoted only when it holds a comma, a quote, CR or LF.
void append_matrix_csv_field(std::string& out, std::string_view field);

// Writes the matrix's labels and marks as CSV through a temporary file beside `output_path`
// that replaces it only when complete. False, touching nothing, when the matrix has no rows or
// no columns.
std::expected<bool, platform::IoError> write_matrix_csv(const RenderedMatrix& matrix, const std::string& output_path,
                                                        bool byte_order_mark);

} // namespace quarve::tables
