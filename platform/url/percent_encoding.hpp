#pragma once

#include <string>
#include <string_view>

namespace platform::url {

// The percent-encode sets of the URL standard. Every set holds the C0 controls and every byte
// above 0x7E, so non-ASCII characters are always written as their escaped UTF-8 bytes.
enum class EncodeSet {
    C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    // A single path segment appended by a setter: the path set plus `/` and `%`; the special
    // form adds `\`, a separator in special URLs.
    PathSegment,
    SpecialPathSegment,
    Userinfo,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set);
std::string percent_encode(std::string_view bytes, EncodeSet set);

// Decodes every `%` followed by two hexadecimal digits; other bytes stay.
std::string percent_decode(std::string_view text);

} // namespace platform::url
