#pragma once

#include "platform/iri/iri.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>

namespace platform::iri {

// The RFC 3987 grammar of an absolute IRI, read left to right in one pass.
class IriParser {
public:
    static std::expected<Iri, IriParseError> parse(std::string_view text);
    // The same grammar and the same first fault, without keeping a copy of the text.
    static std::expected<void, IriParseError> check(std::string_view text);

private:
    using Step = std::expected<void, IriParseError>;
    enum class Allowed { Userinfo, RegName, Path, Query, Fragment };

    explicit IriParser(std::string_view text) : text_(text) {}

    std::string_view text() const { return text_; }
    bool at(char c) const { return pos_ < text().size() && text()[pos_] == c; }

    // The whole grammar; the components' ranges land in `iri_`, its text is left to the caller.
    Step absolute_iri();
    Step scheme();
    Step authority();
    Step host(std::size_t end);
    Step ip_literal(std::size_t end);
    Step port(std::size_t end);
    // Consumes characters of the class until `stop` (any of its bytes) or the end of the text.
    Step run(Allowed allowed, std::string_view stop, const char* component);
    Step percent_encoded();
    static bool is_allowed(char32_t c, Allowed allowed);
    // The same for a byte, false past ASCII; from a table.
    static bool is_ascii_allowed(unsigned char c, Allowed allowed);
    // That table: bit `a` of a byte's entry says whether class `a` allows it.
    static const std::array<std::uint8_t, 0x80>& ascii_classes();

    std::string_view text_;
    Iri iri_;
    std::size_t pos_ = 0;
};

} // namespace platform::iri
