/*
 * Writes a rendered matrix as CSV: a header record with an empty corner field and the column
 * labels, then one record per row. Bytes go from the CSV writer through a callback into a staged
 * temporary file, which takes the output's place only after the last flush succeeds.
 */
#include "modeler/tables/matrix_csv.hpp"

#include "modeler/tables/csv_staged_file.hpp"
#include "modeler/tables/csv_writer.hpp"

#include <optional>
#include <unordered_map>
#include <vector>

namespace quarve::tables {

std::expected<bool, platform::IoError> write_matrix_csv(const RenderedMatrix& matrix, const std::string& output_path,
                                                        bool byte_order_mark) {
    if (matrix.rows.empty() || matrix.columns.empty()) return false;
    auto staged = create_staged_temp_file_for(output_path);
    if (!staged) return std::unexpected(staged.error());
    if (byte_order_mark) {
        if (auto written = staged->write_all(csv_utf8_bom); !written) return std::unexpected(written.error());
    }
    // The callback can hand the writer only a string, so the IoError itself is kept here for
    // `failed` to return.
    std::optional<platform::IoError> write_failure;
    CsvWriter csv([&](std::string_view bytes) -> std::expected<void, std::string> {
        auto written = staged->write_all(bytes);
        if (written) return {};
        write_failure = written.error();
        return std::unexpected(written.error().to_string());
    });
    // Every record has the same width, so the writer never refuses one; a failure is the file's.
    auto failed = [&]() { return std::unexpected(write_failure.value_or(platform::IoError::last_os_error())); };

    // The keys are views into the ids of `matrix.columns`. Positions are shifted by one because
    // field 0 holds the row label: columns a, b map to 1, 2.
    std::unordered_map<std::string_view, std::size_t> positions;
    if (!csv.write_field("")) return failed();
    for (const MatrixAxisElement& column : matrix.columns)
        if (!csv.write_field(csv_guard_formula(column.label))) return failed();
    if (!csv.end_record()) return failed();
    // A repeated id maps to its later column.
    for (std::size_t index = 0; index < matrix.columns.size(); ++index)
        positions.insert_or_assign(matrix.columns[index].id, index + 1);

    // One reusable row of C + 1 fields; only the fields a row set are cleared again.
    std::vector<std::string> fields(matrix.columns.size() + 1);
    std::vector<std::size_t> set;
    for (const MatrixAxisElement& row : matrix.rows) {
        fields[0] = csv_guard_formula(row.label);
        if (auto cells = matrix.cells.find(row.id); cells != matrix.cells.end()) {
            for (const auto& [column_id, cell] : cells->second) {
                auto position = positions.find(column_id);
                // A cell whose column is not on the axis is left out.
                if (position == positions.end()) continue;
                fields[position->second] = csv_guard_formula(cell.mark);
                set.push_back(position->second);
            }
        }
        for (const std::string& field : fields)
            if (!csv.write_field(field)) return failed();
        if (!csv.end_record()) return failed();
        // Field 0 is not in `set`; the next row's label overwrites it.
        for (std::size_t index : set)
            fields[index].clear();
        set.clear();
    }
    // Must precede `persist`, so that a late write failure leaves the output path unreplaced.
    if (!csv.flush()) return failed();
    if (auto renamed = staged->persist(output_path); !renamed) return std::unexpected(renamed.error());
    return true;
}

} // namespace quarve::tables
