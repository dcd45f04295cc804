/*
 * Checks, repairs, decodes and encodes UTF-8. Checking and repair both rest on one test of the
 * sequence at a position, and the check also skips over runs of ASCII. The decoder tests nothing
 * of the kind, so text has to be valid before it gets there.
 */
#include "platform/text/utf8.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::text {
namespace {

// Length of the valid sequence starting at `pos`, or 0 when it is not valid UTF-8.
std::size_t valid_sequence_length(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // These bounds hold for the second byte alone. Raised `low` values refuse code points written
    // longer than needed, and 0x8F after 0xF4 stops at U+10FFFF. Leads 0xC0 and 0xC1 could only
    // encode values below 0x80, so they fall through to 0.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Has to come before the reads below: a sequence cut off by the end of the text counts as
    // invalid.
    if (pos + length > s.size()) return 0;
    if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
    }
    return length;
}

// Where the run of ASCII bytes that starts at `pos` ends: the next byte past ASCII, or the end.
// Files read whole are mostly ASCII, so sixty-four bytes a step, then sixteen, then single bytes.
std::size_t ascii_run_end(std::string_view s, std::size_t pos) {
#if defined(__SSE2__)
    const auto block = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at)); };
    for (; s.size() - pos >= 64; pos += 64) {
        const __m128i any = _mm_or_si128(_mm_or_si128(block(pos), block(pos + 16)),
                                         _mm_or_si128(block(pos + 32), block(pos + 48)));
        // Leaves `pos` at the start of the block; the loop below finds the exact byte.
        if (_mm_movemask_epi8(any) != 0) break;
    }
    // Bit i of the mask is the top bit of byte i, so a mask of 0b1000 gives `pos + 3`.
    for (; s.size() - pos >= 16; pos += 16)
        if (const auto high = static_cast<unsigned>(_mm_movemask_epi8(block(pos))); high != 0)
            return pos + static_cast<std::size_t>(std::countr_zero(high));
#else
    for (; s.size() - pos >= 8; pos += 8) {
        std::uint64_t word;
        std::memcpy(&word, s.data() + pos, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) break;
    }
#endif
    while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80)
        ++pos;
    return pos;
}

} // namespace

bool is_valid_utf8(std::string_view bytes) {
    // On entry to the body `pos` is at a byte past ASCII, so only multi-byte sequences get the
    // full test.
    for (std::size_t pos = ascii_run_end(bytes, 0); pos < bytes.size(); pos = ascii_run_end(bytes, pos)) {
        const std::size_t length = valid_sequence_length(bytes, pos);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t length = valid_sequence_length(bytes, pos);
        if (length == 0) {
            // Only one byte is skipped, so each byte of a broken sequence gets its own U+FFFD: a
            // text ending in E2 82 yields two. The result can outgrow the reserved size.
            out += "\xEF\xBF\xBD";
            ++pos;
            continue;
        }
        out.append(bytes.substr(pos, length));
        pos += length;
    }
    return out;
}

char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The shift keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
    // 82 AC gives 0x2, then 0x82, then 0x20AC.
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length && pos + i < text.size(); ++i)
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    pos += length;
    return cp;
}

// The reverse of `next_code_point`, six bits to each continuation byte: 0x20AC becomes E2 82 AC.
// The caller supplies a valid code point; surrogates and values above 0x10FFFF are not filtered
// out.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    // A code point takes at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        out.push_back(next_code_point(text, pos));
    return out;
}

} // namespace platform::text
