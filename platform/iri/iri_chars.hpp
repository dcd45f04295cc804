#pragma once

namespace platform::iri {

// Character classes of RFC 3987 and RFC 3986, on code points.
bool is_ucschar(char32_t c);
bool is_iprivate(char32_t c);
bool is_iunreserved(char32_t c);
bool is_sub_delim(char32_t c);
bool is_hex_digit(char32_t c);

} // namespace platform::iri
