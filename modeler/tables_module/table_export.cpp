/*
 * Joins the model renderers to CSV text and files. The first two functions produce a table's text
 * or a matrix from a loaded model and report table errors. The other two write such results
 * through staged files and turn an I/O error into a Python error naming the target. Rendering and
 * writing are separate so that a caller can release its lock between them.
 */
#include "modeler/tables_module/table_export.hpp"

#include "modeler/tables/csv_staged_file.hpp"
#include "modeler/tables/csv_writer.hpp"
#include "modeler/tables/hierarchical_table_render.hpp"
#include "modeler/tables/matrix_csv.hpp"
#include "modeler/tables/matrix_population.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/table_csv_sink.hpp"
#include "modeler/tables/table_view_render.hpp"
#include "modeler/tables_module/boundary_errors.hpp"

namespace quarve::tables_module {

using tables::TablesResult;

TablesResult<std::optional<std::string>> render_table_csv_from_model(bridge::ModelRef model,
                                                                     std::string_view view_path, bool hierarchical) {
    // Returns early when the lookup itself fails. A lookup that succeeds but finds no definitions
    // is the separate case below.
    QUARVE_TABLES_TRY(definitions, tables::find_view_definitions(model));
    if (!definitions) return std::unexpected(tables::TablesError::internal("QuarveViews standard library not found"));
    // Both renderers fill the same kind of sink, so the flag changes only the layout and the
    // finishing step is shared.
    tables::TableCsvSink sink = tables::new_table_csv_sink();
    if (hierarchical) {
        QUARVE_TABLES_TRY_VOID(tables::render_hierarchical_table_view(model, *definitions, view_path, sink));
    } else {
        QUARVE_TABLES_TRY_VOID(tables::render_table_view(model, *definitions, view_path, sink));
    }
    // Consumes the sink; an empty optional here is a normal result, not a failure.
    return tables::finish_csv_text(std::move(sink));
}

TablesResult<tables::RenderedMatrix> export_matrix_from_model(bridge::ModelRef model, std::string_view view_path) {
    QUARVE_TABLES_TRY(populated, tables::populate_matrix(model, view_path, nullptr));
    // Moves the matrix out of the local result, avoiding a copy of what may be a large table; the
    // rest is destroyed on return.
    return std::move(populated.matrix);
}

pyapi::PyResult<void> write_table_csv_file(std::string_view text, const std::filesystem::path& target, bool bom) {
    // The bytes, with the mark if asked for, are complete in memory before the staged write
    // starts.
    auto written = tables::write_file_staged(target, tables::csv_file_bytes(text, bom));
    if (!written) return std::unexpected(io_error_into_pyerr(written.error(), target));
    return {};
}

pyapi::PyResult<bool> write_matrix_csv_file(const tables::RenderedMatrix& matrix, const std::filesystem::path& target,
                                            bool bom) {
    auto written = tables::write_matrix_csv(matrix, target.native(), bom);
    if (!written) return std::unexpected(io_error_into_pyerr(written.error(), target));
    // False is a success with nothing written, so callers must test it separately from the error.
    return *written;
}

} // namespace quarve::tables_module
