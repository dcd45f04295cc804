#include "platform/toml/generated_layout.hpp"

#include "platform/text/short_copy.hpp"
#include "platform/text/utf8.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::toml {

namespace {

// Nineteen digits can pass the largest TOML integer; eighteen never do.
constexpr std::size_t kMostPlainDigits = 18;

// Sixteen bytes at a time, as unsigned bytes; a comparison answers with all bits set in a lane.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

Bytes16 lanes_where(auto comparison) { return reinterpret_cast<Bytes16>(comparison); }

// Whether every byte is printable ASCII other than a backslash or a quote: the common case,
// answered without a look at single bytes. The smallest and the largest byte seen in each lane must
// lie between a space and `~`; backslashes and quotes are looked for apart. The last few bytes are
// padded with letters.
bool all_plain_ascii(std::string_view text) {
    Bytes16 most{};
    Bytes16 least = ~most;
    Bytes16 refused{};
    const auto look_at = [&](Bytes16 bytes) {
        refused |= lanes_where(bytes == '"') | lanes_where(bytes == '\\');
        least = bytes < least ? bytes : least;
        most = bytes > most ? bytes : most;
    };
    std::size_t at = 0;
    for (; at + sizeof(Bytes16) <= text.size(); at += sizeof(Bytes16)) {
        Bytes16 bytes;
        std::memcpy(&bytes, text.data() + at, sizeof bytes);
        look_at(bytes);
    }
    if (at < text.size()) {
        Bytes16 bytes;
        std::memset(&bytes, 'A', sizeof bytes);
        std::memcpy(&bytes, text.data() + at, text.size() - at);
        look_at(bytes);
    }
    refused |= lanes_where(least < ' ') | lanes_where(most > '~');
    std::uint64_t halves[2];
    std::memcpy(halves, &refused, sizeof halves);
    return (halves[0] | halves[1]) == 0;
}

bool is_plain_ascii_byte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= ' ' && byte <= '~' && byte != '\\';
}

// Where the first quote at or after `from` lies when every byte before it is printable ASCII but a
// backslash; npos when another byte comes first, or no quote at all. Sixteen bytes a step while a
// whole block is left: every string of a file comes through here, most of them a block or two
// long, so one mask of the bytes that stop a string (a quote, a backslash, a byte below a space or
// past `~`) is gathered per block and its first lane taken.
[[gnu::always_inline]] inline std::size_t plain_ascii_string_end(std::string_view text, std::size_t from) {
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi8(1);
    const __m128i least_plain = _mm_set1_epi8(' ' + 1);
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i backslashes = _mm_set1_epi8('\\');
    const auto stops_in = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        // One more than a byte, as a signed byte, lies below `! ` exactly for the bytes below a
        // space, DEL and every byte past ASCII.
        const __m128i not_printable = _mm_cmplt_epi8(_mm_add_epi8(bytes, ones), least_plain);
        const __m128i stops = _mm_or_si128(
            not_printable, _mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, backslashes)));
        return static_cast<std::uint32_t>(_mm_movemask_epi8(stops));
    };
    // Two blocks a step while they are left: most strings end within the first two.
    for (; from + 2 * sizeof(__m128i) <= text.size(); from += 2 * sizeof(__m128i)) {
        const std::uint32_t hits = stops_in(from) | stops_in(from + sizeof(__m128i)) << 16;
        if (hits != 0) {
            const std::size_t at = from + static_cast<std::size_t>(std::countr_zero(hits));
            return text[at] == '"' ? at : std::string_view::npos;
        }
    }
    for (; from + sizeof(__m128i) <= text.size(); from += sizeof(__m128i)) {
        const std::uint32_t hits = stops_in(from);
        if (hits != 0) {
            const std::size_t at = from + static_cast<std::size_t>(std::countr_zero(hits));
            return text[at] == '"' ? at : std::string_view::npos;
        }
    }
#else
    for (; from + sizeof(Bytes16) <= text.size(); from += sizeof(Bytes16)) {
        Bytes16 bytes;
        std::memcpy(&bytes, text.data() + from, sizeof bytes);
        const Bytes16 stops = lanes_where(bytes < ' ') | lanes_where(bytes > '~') | lanes_where(bytes == '"') |
                              lanes_where(bytes == '\\');
        std::uint64_t halves[2];
        std::memcpy(halves, &stops, sizeof halves);
        if ((halves[0] | halves[1]) != 0) break; // the bytes below find which
    }
#endif
    for (; from < text.size(); ++from) {
        if (text[from] == '"') return from;
        if (!is_plain_ascii_byte(text[from])) return std::string_view::npos;
    }
    return std::string_view::npos;
}

// Texts past ASCII, byte by byte: no escape or control character, and valid UTF-8.
bool is_plain_text_past_ascii(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || byte == '\\' || byte == '"') return false;
    }
    return text::is_valid_utf8(text);
}

} // namespace

bool is_plain_string_text(std::string_view text) {
    return all_plain_ascii(text) || is_plain_text_past_ascii(text);
}

std::size_t likely_sections(std::size_t read, std::size_t first, std::size_t at, std::size_t size,
                            std::size_t least_section_bytes) {
    const std::size_t rest = size - at;
    const std::size_t taken = at - first;
    const std::size_t at_their_size = taken == 0 ? rest : rest / taken * read + rest % taken * read / taken;
    return read + std::min(at_their_size + at_their_size / 8 + 1, rest / least_section_bytes + 1);
}

namespace {

// Past ASCII, or not plain: the whole text up to the first quote decides.
[[gnu::noinline]] bool string_end_past_ascii(std::string_view text, std::size_t start, std::size_t& end) {
    end = text.find('"', start);
    return end != std::string_view::npos && is_plain_string_text(text.substr(start, end - start));
}

// Copies `text` over `out`: the short texts most names and versions are with two overlapping
// loads and stores in place of a call, longer ones at their size.
[[gnu::flatten]] void copy_text(std::string& out, std::string_view text) {
    // The size is the text's, not the one handed in: GCC 12's library hands the new capacity.
    out.resize_and_overwrite(text.size(), [&](char* to, std::size_t) {
        text::copy_short_text(to, text.data(), text.size());
        return text.size();
    });
}

} // namespace

[[gnu::always_inline]] inline bool GeneratedLayout::string_end(std::size_t start, std::size_t& end) const {
    end = plain_ascii_string_end(text_, start);
    return end != std::string_view::npos || string_end_past_ascii(text_, start, end);
}

std::optional<std::string_view> GeneratedLayout::plain_string() {
    std::size_t end;
    if (!next_is("\"") || !string_end(pos_ + 1, end)) return std::nullopt;
    const std::size_t start = pos_ + 1;
    pos_ = end + 1;
    return std::string_view(text_.data() + start, end - start);
}

bool GeneratedLayout::string_text(std::string& out) {
    std::size_t end;
    if (!string_end(pos_, end)) return false;
    copy_text(out, std::string_view(text_.data() + pos_, end - pos_));
    pos_ = end + 1;
    return true;
}

std::optional<std::uint64_t> GeneratedLayout::plain_integer() {
    // Read in one pass, no further than one digit past the most: nineteen digits still fit.
    const std::size_t most = std::min(text_.size(), pos_ + kMostPlainDigits + 1);
    std::size_t end = pos_;
    std::uint64_t value = 0;
    for (; end < most; ++end) {
        const unsigned digit = static_cast<unsigned char>(text_[end]) - unsigned{'0'};
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    const std::size_t digits = end - pos_;
    if (digits == 0 || digits > kMostPlainDigits || (digits > 1 && text_[pos_] == '0')) return std::nullopt;
    pos_ = end;
    return value;
}

bool GeneratedLayout::string_text_line(std::string& out) {
    std::size_t end;
    if (!string_end(pos_, end) || !next_is_at(end + 1, "\n")) return false;
    copy_text(out, std::string_view(text_.data() + pos_, end - pos_));
    pos_ = end + 2;
    return true;
}

bool GeneratedLayout::list_item_lines() {
    // The whole list is read before anything is copied, so the caller's list gets its room at once.
    // The place is kept in a local: stores into the list could otherwise alias it. An element's
    // line end and the next line's start are matched at once: `",` and a line break, then either
    // the next element's `    "` or the list's closing `]` and line break.
    list_items_.clear();
    const std::string_view text = text_;
    if (!goes_on_with(text, pos_, "    \"")) return false;
    for (std::size_t start = pos_ + 5;;) {
        std::size_t end = plain_ascii_string_end(text, start);
        if (end == std::string_view::npos && !string_end_past_ascii(text, start, end)) [[unlikely]]
            return false;
        list_items_.emplace_back(text.data() + start, end - start);
        if (goes_on_with(text, end, "\",\n    \"")) [[likely]] {
            start = end + 8;
        } else if (goes_on_with(text, end, "\",\n]\n")) {
            pos_ = end + 5;
            return true;
        } else {
            return false;
        }
    }
}

bool GeneratedLayout::string_list_elements(std::vector<std::string>& out) {
    if (!list_item_lines()) return false;
    out.reserve(out.size() + list_items_.size());
    for (const std::string_view item : list_items_)
        out.emplace_back(item);
    return true;
}

bool GeneratedLayout::string_list_elements(text::PackedTexts& out) {
    if (!list_item_lines()) return false;
    out.append(list_items_, pool_);
    return true;
}

} // namespace platform::toml
