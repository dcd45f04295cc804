/*
 * Turns fields into CSV records and collects them in a buffer that goes to the output callback
 * when it is full or flushed. The caller writes a record's fields, then calls end_record, and
 * after the last record must call flush, since nothing else sends the remainder. The free
 * functions prepare text before or after that.
 */
#include "modeler/tables/csv_writer.hpp"

#include <fmt/format.h>

namespace quarve::tables {

CsvWriter::CsvWriter(CsvOutput output) : output_(std::move(output)) { buffer_.reserve(buffer_capacity); }

std::expected<void, std::string> CsvWriter::put(std::string_view bytes) {
    // With 8190 bytes buffered, 5 more would make 8195, so the buffer goes out first. That also
    // keeps the order right when oversized bytes bypass the buffer.
    if (buffer_.size() + bytes.size() > buffer_capacity) {
        auto flushed = flush();
        if (!flushed) return flushed;
        if (bytes.size() > buffer_capacity) return output_(bytes);
    }
    buffer_.append(bytes);
    return {};
}

std::expected<void, std::string> CsvWriter::write_field(std::string_view field) {
    if (fields_ > 0) {
        auto delimiter = put(",");
        if (!delimiter) return delimiter;
        record_has_bytes_ = true;
    }
    ++fields_;
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        if (!field.empty()) record_has_bytes_ = true;
        return put(field);
    }
    record_has_bytes_ = true;
    std::string quoted;
    quoted.reserve(field.size() + 2);
    quoted.push_back('"');
    // The field a"b comes out as "a""b".
    for (char c : field) {
        if (c == '"') quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return put(quoted);
}

std::expected<void, std::string> CsvWriter::end_record() {
    std::size_t width = fields_;
    bool had_bytes = record_has_bytes_;
    fields_ = 0;
    record_has_bytes_ = false;
    if (!first_width_) {
        first_width_ = width;
    } else if (*first_width_ != width) {
        return std::unexpected(fmt::format(
            "CSV error: found record with {} fields, but the previous record has {} fields", width, *first_width_));
    }
    // Only a single empty field, or no field at all, gets here without bytes; two empty fields
    // already wrote a comma.
    if (!had_bytes) {
        auto empty = put("\"\"");
        if (!empty) return empty;
    }
    return put("\r\n");
}

std::expected<void, std::string> CsvWriter::flush() {
    if (buffer_.empty()) return {};
    auto written = output_(buffer_);
    // Cleared even when the output failed, so the same bytes are not sent twice.
    buffer_.clear();
    return written;
}

std::string csv_file_bytes(std::string_view text, bool bom) {
    std::string bytes;
    bytes.reserve(text.size() + (bom ? csv_utf8_bom.size() : 0));
    if (bom) bytes.append(csv_utf8_bom);
    bytes.append(text);
    return bytes;
}

std::string csv_guard_formula(std::string_view text) {
    if (!text.empty()) {
        switch (text.front()) {
        case '\t':
        case '\n':
        case '\r':
        case '+':
        case '-':
        case '=':
        case '@': return "'" + std::string(text);
        default: break;
        }
    }
    return std::string(text);
}

} // namespace quarve::tables
