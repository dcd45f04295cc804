#include "platform/toml/toml_error.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <string_view>

namespace platform::toml {
namespace {

// Characters of UTF-8 text: every byte that does not continue a sequence starts one.
std::size_t count_chars(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The gutter, the faulty line and the carets under the span's part on that line.
std::string show_position(std::string_view text, Span span) {
    const std::size_t start = std::min(span.start, text.size());
    const std::size_t line_break = start == 0 ? std::string_view::npos : text.rfind('\n', start - 1);
    const std::size_t first = line_break == std::string_view::npos ? 0 : line_break + 1;
    std::size_t last = text.find('\n', first);
    if (last == std::string_view::npos) last = text.size();
    std::string_view line = text.substr(first, last - first);
    if (line.ends_with('\r')) line.remove_suffix(1);

    const auto line_number = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(first), '\n') + 1;
    const std::size_t column = count_chars(text.substr(first, start - first));
    const std::size_t span_end = std::clamp(span.end, start, std::max(start, first + line.size()));
    // One caret per byte of the span, as the report has always been drawn.
    const std::size_t carets = std::max<std::size_t>(1, span_end - start);
    const std::string gutter(fmt::formatted_size("{}", line_number) + 1, ' ');

    return fmt::format("TOML parse error at line {}, column {}\n{}|\n{} | {}\n{}|{}{}\n", line_number, column + 1,
                       gutter, line_number, line, gutter, std::string(column + 1, ' '), std::string(carets, '^'));
}

} // namespace

void TomlError::add_outer_key(std::string key) { keys_.insert(keys_.begin(), std::move(key)); }

std::string TomlError::message() const {
    if (span_ && source_) return show_position(*source_, *span_) + description_ + "\n";
    std::string out = description_ + "\n";
    if (!keys_.empty()) out += fmt::format("in `{}`\n", fmt::join(keys_, "."));
    return out;
}

} // namespace platform::toml
