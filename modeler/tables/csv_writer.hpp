#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarve::tables {

// The byte-order mark a CSV file starts with when its caller asks for one; never put into text
// handed back to Python.
inline constexpr std::string_view csv_utf8_bom = "\xEF\xBB\xBF";

// Where a CSV writer's buffered bytes go; a failure is reported as its text.
using CsvOutput = std::function<std::expected<void, std::string>(std::string_view)>;

// The engine's one CSV dialect: comma, quotes only around fields holding a comma, a quote, CR or
// LF (inner quotes doubled), CR LF after every record, and every record as wide as the first.
// Output is collected in an 8192-byte buffer before it is passed on.
class CsvWriter {
public:
    static constexpr std::size_t buffer_capacity = 8192;

    explicit CsvWriter(CsvOutput output);

    std::expected<void, std::string> write_field(std::string_view field);
    // Ends the record. A record of another width than the first is refused and its end is not
    // written; a record into which no byte went is written as `""`, so it is no empty line.
    std::expected<void, std::string> end_record();
    // Passes the buffered bytes on.
    std::expected<void, std::string> flush();

private:
    std::expected<void, std::string> put(std::string_view bytes);

    CsvOutput output_;
    std::string buffer_;
    std::optional<std::size_t> first_width_;
    std::size_t fields_ = 0;
    bool record_has_bytes_ = false;
};

// The bytes of a CSV file holding `text`, with the byte-order mark first when `bom` is set.
std::string csv_file_bytes(std::string_view text, bool bom);

// The text with "'" put before it when it starts with TAB, LF, CR, "+", "-", "=" or "@", so a
// spreadsheet does not run it as a formula; any other text unchanged.
std::string csv_guard_formula(std::string_view text);

} // namespace quarve::tables
