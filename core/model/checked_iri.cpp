#include "core/model/checked_iri.hpp"

#include <cctype>

// Provisional form, replaced by the RFC 3987 parser of the platform.
namespace bundra::model {
namespace {

bool has_scheme(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

bool has_forbidden_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
            return true;
        if (c == '%' && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                         !std::isxdigit(static_cast<unsigned char>(text[i + 2]))))
            return true;
    }
    return false;
}

} // namespace

std::expected<CheckedIri, platform::ErrorPtr> parse_checked_iri(std::string_view text) {
    if (!has_scheme(text))
        return std::unexpected(platform::make_error<platform::MessageError>("No scheme found in an absolute IRI"));
    if (has_forbidden_character(text))
        return std::unexpected(platform::make_error<platform::MessageError>("Invalid IRI character"));
    return CheckedIri(std::string(text));
}

} // namespace bundra::model
