/*
 * Words each IRI fault with its byte offset where that helps, showing an offending character in a
 * form that can be seen.
 */
#include "platform/iri/iri_parse_error.hpp"

#include "platform/text/utf8.hpp"

#include <fmt/format.h>

namespace platform::iri {
namespace {

// A space or control character would be invisible between backticks.
std::string show_character(char32_t c) {
    // A space becomes `U+0020`; the C1 controls from 0x80 to 0x9F are treated alike.
    if (c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return fmt::format("U+{:04X}", static_cast<unsigned>(c));
    std::string text = "`";
    text::append_utf8(text, c);
    return text + "`";
}

} // namespace

std::string IriParseError::message() const {
    switch (kind_) {
    case Kind::NoScheme: return "no scheme found in an absolute IRI";
    case Kind::InvalidCharacter:
        return fmt::format("invalid character {} in the {} at byte {}", show_character(character_), component_,
                           position_);
    case Kind::InvalidPercentEncoding: return fmt::format("invalid percent-encoding at byte {}", position_);
    case Kind::InvalidUtf8: return fmt::format("invalid UTF-8 at byte {}", position_);
    case Kind::InvalidIpLiteral: return fmt::format("invalid IP literal in the host at byte {}", position_);
    // For this kind the parser stores the length limit in `position_`, not an offset.
    case Kind::TooLong: return fmt::format("IRI longer than {} bytes", position_);
    }
    // Reached only if `kind_` holds no listed value.
    return "invalid IRI";
}

} // namespace platform::iri
