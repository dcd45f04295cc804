/*
 * Collects one table as CSV in memory and hands the text out once it is complete. The calls go in
 * order: make the sink, write the header, write the rows, then finish. The header leaves the
 * column identifiers and the level flag in the sink, and the rows are laid out from these.
 * Finishing flushes the writer and checks the whole text as UTF-8 before returning it.
 */
#include "modeler/tables/table_csv_sink.hpp"

#include <fmt/format.h>

namespace quarve::tables {

TableCsvSink new_table_csv_sink() {
    auto bytes = std::make_unique<std::string>();
    // The raw pointer is taken before `bytes` moves into the sink; taken afterwards it would be
    // null.
    CsvOutput output = [target = bytes.get()](std::string_view chunk) -> std::expected<void, std::string> {
        target->append(chunk);
        return {};
    };
    return TableCsvSink{std::move(bytes), CsvWriter(std::move(output)), {}, {}, false, false};
}

namespace {

std::expected<void, std::string> write_header_fields(CsvWriter& writer, const TableHeader& header) {
    if (header.level_column) {
        auto level = writer.write_field("Level");
        if (!level) return level;
    }
    for (const std::string& id : header.column_ids) {
        auto found = header.descriptors.find(id);
        // A column without a descriptor is headed by its identifier.
        const std::string& text = found == header.descriptors.end() ? id : found->second.header;
        auto field = writer.write_field(csv_guard_formula(text));
        if (!field) return field;
    }
    return writer.end_record();
}

std::expected<void, std::string> write_row_fields(CsvWriter& writer, const TableCsvSink& sink, const TableRow& row) {
    if (sink.level_column) {
        auto level = writer.write_field(fmt::format("{}", row.level));
        if (!level) return level;
    }
    // The sink's order decides, since a row's cells are unordered. A missing cell still writes an
    // empty field, so later cells stay under their headers.
    for (const std::string& id : sink.column_ids) {
        auto found = row.cells.find(id);
        auto field =
            writer.write_field(found == row.cells.end() ? std::string() : csv_guard_formula(found->second.text));
        if (!field) return field;
    }
    return writer.end_record();
}

} // namespace

TablesResult<void> write_table_csv_header(TableCsvSink& sink, TableHeader header) {
    auto written = write_header_fields(sink.writer, header);
    if (!written) return std::unexpected(TablesError::internal("CSV header write failed: " + written.error()));
    // The header's parts are moved out only after the record was written, because the writing
    // reads them. A failed write leaves the sink's columns, notes and flag as they were.
    sink.column_ids = std::move(header.column_ids);
    sink.notes = std::move(header.notes);
    sink.level_column = header.level_column;
    return {};
}

TablesResult<void> write_table_csv_row(TableCsvSink& sink, TableRow row) {
    auto written = write_row_fields(sink.writer, sink, row);
    if (!written) return std::unexpected(TablesError::internal("CSV row write failed: " + written.error()));
    sink.row_written = true;
    return {};
}

// Walks the bytes one character at a time and stops at the first fault. For example, E2 82 41 has
// a lead of width 3 and one good continuation, so it reports 2 invalid bytes from index 0. E2 82
// at the very end is reported as incomplete instead.
std::optional<std::string> utf8_error_description(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
        unsigned char lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Width 0 marks bytes that cannot start a character: continuation bytes, C0, C1 and those
        // above F4.
        std::size_t width = lead >= 0xC2 && lead <= 0xDF   ? 2
                            : lead >= 0xE0 && lead <= 0xEF ? 3
                            : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                           : 0;
        if (width == 0) return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
        // The second byte's range depends on the lead (no overlong forms, surrogates or values
        // past U+10FFFF); later bytes are plain continuation bytes.
        unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        std::size_t good = 1;
        for (; good < width; ++good) {
            if (i + good >= bytes.size()) return fmt::format("incomplete utf-8 byte sequence from index {}", i);
            unsigned char next = byte(i + good);
            bool ok = good == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
            if (!ok) break;
        }
        if (good < width) return fmt::format("invalid utf-8 sequence of {} bytes from index {}", good, i);
        // Reached only when the whole character was valid, so `i` always stands on a lead byte at
        // the top of the loop.
        i += width;
    }
    return std::nullopt;
}

TablesResult<std::optional<std::string>> finish_csv_text(TableCsvSink sink) {
    // Without a column or a row there is no text, even if a header record was written.
    if (sink.column_ids.empty() || !sink.row_written) return std::optional<std::string>();
    // The flush must come before the text is moved out, or what the writer still holds would be
    // missing from it.
    auto flushed = sink.writer.flush();
    if (!flushed) return std::unexpected(TablesError::internal("CSV row write failed: " + flushed.error()));
    std::string text = std::move(*sink.bytes);
    if (auto problem = utf8_error_description(text))
        return std::unexpected(TablesError::internal("CSV is not valid UTF-8: " + *problem));
    return std::optional<std::string>(std::move(text));
}

} // namespace quarve::tables
