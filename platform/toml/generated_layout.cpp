#include "platform/toml/generated_layout.hpp"

#include "platform/text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace platform::toml {

namespace {

// Nineteen digits can pass the largest TOML integer; eighteen never do.
constexpr std::size_t kMostPlainDigits = 18;

// Sixteen bytes at a time. Compared as signed bytes, a byte past ASCII is negative, so "below a
// space" catches it together with the control characters.
using Bytes16 = signed char __attribute__((vector_size(16)));

// The lanes holding a byte a plain text never holds: a control character, DEL, a backslash or a
// byte past ASCII; and, inside a string, its quote. Whole lines spare their line breaks.
template <bool kLines>
Bytes16 refused_lanes(Bytes16 bytes) {
    Bytes16 refused = (bytes < ' ') | (bytes == 0x7F) | (bytes == '\\');
    if constexpr (kLines)
        refused &= (bytes != '\n');
    else
        refused |= (bytes == '"');
    return refused;
}

// Whether every byte is printable ASCII other than a backslash (and, in a string, a quote): the
// common case, answered without a look at single bytes. The last few bytes are padded with
// letters.
template <bool kLines>
bool all_plain_ascii(std::string_view text) {
    Bytes16 refused{};
    std::size_t at = 0;
    for (; at + sizeof(Bytes16) <= text.size(); at += sizeof(Bytes16)) {
        Bytes16 bytes;
        std::memcpy(&bytes, text.data() + at, sizeof bytes);
        refused |= refused_lanes<kLines>(bytes);
    }
    if (at < text.size()) {
        Bytes16 bytes;
        std::memset(&bytes, 'A', sizeof bytes);
        std::memcpy(&bytes, text.data() + at, text.size() - at);
        refused |= refused_lanes<kLines>(bytes);
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &refused, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

// Texts past ASCII, byte by byte: no escape or control character, and valid UTF-8.
bool is_plain_text_past_ascii(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '\\' || byte == '"') return false;
    }
    return text::is_valid_utf8(text);
}

// A line at a time through `memchr`, which looks at many bytes per step.
std::size_t line_breaks(std::string_view text) {
    std::size_t count = 0;
    for (const char* at = text.data(); const void* found = std::memchr(at, '\n', text.data() + text.size() - at);
         at = static_cast<const char*>(found) + 1)
        ++count;
    return count;
}

} // namespace

bool GeneratedLayout::next_is_key(std::string_view key) const {
    return next_is(key) && text_.substr(pos_ + key.size()).starts_with(" = ");
}

bool is_plain_string_text(std::string_view text) {
    return all_plain_ascii<false>(text) || is_plain_text_past_ascii(text);
}

GeneratedLayout::GeneratedLayout(std::string_view text) : text_(text), plain_lines_(all_plain_ascii<true>(text)) {}

std::optional<std::string_view> GeneratedLayout::plain_string() {
    if (!next_is("\"")) return std::nullopt;
    const std::size_t start = pos_ + 1;
    const std::size_t end = text_.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view content = text_.substr(start, end - start);
    // In a text of plain lines, a string between two quotes is plain unless it runs past its line.
    const bool plain = plain_lines_ ? content.find('\n') == std::string_view::npos : is_plain_string_text(content);
    if (!plain) return std::nullopt;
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
    if (close != std::string_view::npos) out.reserve(out.size() + line_breaks(text_.substr(pos_, close + 1 - pos_)));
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
