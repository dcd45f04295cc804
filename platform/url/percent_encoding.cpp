#include "platform/url/percent_encoding.hpp"

#include <optional>

namespace platform::url {
namespace {

bool in_fragment_only(unsigned char b) { return b == ' ' || b == '"' || b == '<' || b == '>' || b == '`'; }
bool in_query(unsigned char b) { return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>'; }
bool in_path_only(unsigned char b) { return b == '?' || b == '`' || b == '{' || b == '}'; }
bool in_userinfo_only(unsigned char b) {
    return b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= '^') || b == '|';
}

std::optional<unsigned> hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

} // namespace

bool in_encode_set(unsigned char b, EncodeSet set) {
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

void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!in_encode_set(b, set)) {
            out += c;
            continue;
        }
        out += '%';
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
}

std::string percent_encode(std::string_view bytes, EncodeSet set) {
    std::string out;
    out.reserve(bytes.size());
    percent_encode_append(out, bytes, set);
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hex_value(text[i + 1]);
            const auto low = hex_value(text[i + 2]);
            if (high && low) {
                out += static_cast<char>((*high << 4) | *low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace platform::url
