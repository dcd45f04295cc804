#pragma once

#include "modeler/tables/csv_writer.hpp"
#include "modeler/tables/table_records.hpp"
#include "modeler/tables/tables_result.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarve::tables {

// Where a table renderer writes: the CSV in memory, with what the header left for the rows.
struct TableCsvSink {
    // Held apart so the writer's output keeps its target when the sink moves.
    std::unique_ptr<std::string> bytes = std::make_unique<std::string>();
    CsvWriter writer;
    std::vector<std::string> column_ids;
    std::vector<ViewNote> notes;
    bool level_column = false;
    bool row_written = false;
};

TableCsvSink new_table_csv_sink();

// Writes the header record ("Level" first for hierarchical views, then each column's header
// text, guarded) and keeps the column identifiers, notes and level flag; the rest is dropped.
TablesResult<void> write_table_csv_header(TableCsvSink& sink, TableHeader header);

// Writes one record: the level when the header asked for it, then each kept column's cell text
// (empty when the row has no cell there), guarded.
TablesResult<void> write_table_csv_row(TableCsvSink& sink, TableRow row);

// The CSV text, or nothing when the view gave no column or no row.
TablesResult<std::optional<std::string>> finish_csv_text(TableCsvSink sink);

// The description of the first invalid sequence of bytes that are not UTF-8; nothing when they
// are.
std::optional<std::string> utf8_error_description(std::string_view bytes);

} // namespace quarve::tables
