/*
 * Escapes bytes as `%XX` according to a chosen set, and decodes such escapes again. The rules for
 * each set are written as small predicates, which the compiler evaluates into one table per set;
 * at run time in_encode_set just indexes it. Encoding works byte by byte on UTF-8 text, so a
 * character past ASCII becomes several escapes.
 */
#include "platform/url/percent_encoding.hpp"

#include <array>
#include <optional>

namespace platform::url {
namespace {

constexpr bool in_fragment_only(unsigned char b) { return b == ' ' || b == '"' || b == '<' || b == '>' || b == '`'; }
constexpr bool in_query(unsigned char b) { return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>'; }
constexpr bool in_path_only(unsigned char b) { return b == '?' || b == '`' || b == '{' || b == '}'; }
constexpr bool in_userinfo_only(unsigned char b) {
    return b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= '^') || b == '|';
}

constexpr bool encodes(unsigned char b, EncodeSet set) {
    // Common to all the sets, so the cases below deal with printable ASCII alone.
    if (b < 0x20 || b > 0x7E) return true;
    switch (set) {
    case EncodeSet::C0Control: return false;
    case EncodeSet::Fragment: return in_fragment_only(b);
    case EncodeSet::Query: return in_query(b);
    case EncodeSet::SpecialQuery: return in_query(b) || b == '\'';
    case EncodeSet::Path: return in_query(b) || in_path_only(b);
    case EncodeSet::PathSegment: return in_query(b) || in_path_only(b) || b == '/' || b == '%';
    case EncodeSet::SpecialPathSegment: return in_query(b) || in_path_only(b) || b == '/' || b == '%' || b == '\\';
    case EncodeSet::Userinfo: return in_query(b) || in_path_only(b) || in_userinfo_only(b);
    }
    return true;
}

// Every set as a table of the 256 bytes: a lookup per byte of every URL parsed.
constexpr std::size_t kSetCount = static_cast<std::size_t>(EncodeSet::Userinfo) + 1;
// Indexed by the enumerator's value, then the byte. The number of tables comes from Userinfo, so
// that has to stay the last enumerator or later ones would index past the end.
constexpr auto kEncodeTables = [] {
    std::array<std::array<bool, 256>, kSetCount> tables{};
    for (std::size_t set = 0; set < kSetCount; ++set)
        for (std::size_t b = 0; b < 256; ++b)
            tables[set][b] = encodes(static_cast<unsigned char>(b), static_cast<EncodeSet>(set));
    return tables;
}();

std::optional<unsigned> hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

} // namespace

bool in_encode_set(unsigned char b, EncodeSet set) { return kEncodeTables[static_cast<std::size_t>(set)][b]; }

// Runs of bytes that stay as they are go in whole.
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (!in_encode_set(b, set)) continue;
        // `run` is the start of the bytes not yet copied. For `a b` with the path set, this copies
        // `a`, the escape `%20` follows, and the tail after the loop adds `b`.
        out.append(bytes.substr(run, i - run));
        const char escape[] = {'%', digits[b >> 4], digits[b & 0xF]};
        out.append(escape, sizeof escape);
        run = i + 1;
    }
    out.append(bytes.substr(run));
}

std::string percent_encode(std::string_view bytes, EncodeSet set) {
    std::string out;
    out.reserve(bytes.size());
    percent_encode_append(out, bytes, set);
    return out;
}

std::string percent_decode(std::string_view text) {
    if (text.find('%') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a cut-off `%4` at the end stays as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hex_value(text[i + 1]);
            const auto low = hex_value(text[i + 2]);
            if (high && low) {
                out += static_cast<char>((*high << 4) | *low);
                // Steps over the digits, so decoded output is not decoded again: `%2541` becomes
                // `%41`, not `A`.
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace platform::url
