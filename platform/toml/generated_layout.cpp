#include "platform/toml/generated_layout.hpp"

#include "platform/text/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform::toml {

namespace {

// Nineteen digits can pass the largest TOML integer; eighteen never do.
constexpr std::size_t kMostPlainDigits = 18;

struct PlainScan {
    bool escape_or_control = false; // a quote, a backslash, a control character or DEL
    bool past_ascii = false;
};

// Each byte of a 64-bit word at once, for words of 7-bit bytes: a lane's high bit is set where
// the byte is below `n` (n <= 0x80), or equal to `v`. A lane may also be set by the borrow of a
// set lane below it, so only "some lane is set" is exact, which is all that is asked.
constexpr std::uint64_t kLanes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t lanes_below(std::uint64_t word, std::uint64_t n) { return (word - kLanes * n) & ~word & kHighBits; }
constexpr std::uint64_t lanes_equal(std::uint64_t word, std::uint64_t v) { return lanes_below(word ^ (kLanes * v), 1); }

// The written files are mostly ASCII strings: eight bytes at a time, the few left one by one.
PlainScan scan_plain(std::string_view text) {
    PlainScan scan;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        const std::uint64_t high = word & kHighBits;
        scan.past_ascii = scan.past_ascii || high != 0;
        // A byte past ASCII is none of those looked for: it stands in as a harmless `A`, so no
        // lane of it answers, nor borrows.
        const std::uint64_t past_ascii = (high >> 7) * 0xFF;
        const std::uint64_t ascii = (word & ~past_ascii) | (kLanes * 'A' & past_ascii);
        if ((lanes_below(ascii, 0x20) | lanes_equal(ascii, 0x7F) | lanes_equal(ascii, '\\') | lanes_equal(ascii, '"')) !=
            0) {
            scan.escape_or_control = true;
            return scan;
        }
    }
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        scan.escape_or_control = scan.escape_or_control || byte < 0x20 || byte == 0x7F || byte == '\\' || byte == '"';
        scan.past_ascii = scan.past_ascii || byte >= 0x80;
    }
    return scan;
}

} // namespace

bool GeneratedLayout::next_is_key(std::string_view key) const {
    return next_is(key) && text_.substr(pos_ + key.size()).starts_with(" = ");
}

bool GeneratedLayout::take(std::string_view literal) {
    if (!next_is(literal)) return false;
    pos_ += literal.size();
    return true;
}

bool is_plain_string_text(std::string_view text) {
    const PlainScan scan = scan_plain(text);
    return !scan.escape_or_control && (!scan.past_ascii || text::is_valid_utf8(text));
}

std::optional<std::string_view> GeneratedLayout::plain_string() {
    if (!next_is("\"")) return std::nullopt;
    const std::size_t start = pos_ + 1;
    const std::size_t end = text_.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view content = text_.substr(start, end - start);
    if (!is_plain_string_text(content)) return std::nullopt;
    pos_ = end + 1;
    return content;
}

std::optional<std::uint64_t> GeneratedLayout::plain_integer() {
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9')
        ++end;
    const std::size_t digits = end - pos_;
    if (digits == 0 || digits > kMostPlainDigits || (digits > 1 && text_[pos_] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    for (; pos_ < end; ++pos_)
        value = value * 10 + static_cast<std::uint64_t>(text_[pos_] - '0');
    return value;
}

bool GeneratedLayout::string_line(std::string_view key, std::string& out) {
    if (!take(key) || !take(" = ")) return false;
    const auto text = plain_string();
    if (!text || !take("\n")) return false;
    out.assign(*text);
    return true;
}

bool GeneratedLayout::string_list_lines(std::string_view key, std::vector<std::string>& out) {
    if (!take(key) || !take(" = [\n")) return false;
    // One element per line up to the closing line: room for all of them at once.
    const std::size_t close = text_.find("\n]\n", pos_);
    if (close != std::string_view::npos)
        out.reserve(out.size() + static_cast<std::size_t>(std::count(text_.begin() + pos_, text_.begin() + close + 1, '\n')));
    do {
        if (!take("    ")) return false;
        const auto text = plain_string();
        if (!text || !take(",\n")) return false;
        out.emplace_back(*text);
    } while (!take("]\n"));
    return true;
}

bool GeneratedLayout::optional_string_list_lines(std::string_view key, std::vector<std::string>& out) {
    return !next_is_key(key) || string_list_lines(key, out);
}

} // namespace platform::toml
