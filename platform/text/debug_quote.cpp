/*
 * Builds quoted displays of texts, options and lists, all through one routine that decides code
 * point by code point. The text is made valid UTF-8 first, then checked once for whether ICU is
 * needed and can be loaded, and that answer holds for the whole text. ASCII is settled without
 * ICU, so only later code points depend on it.
 */
#include "platform/text/debug_quote.hpp"

#include "platform/lazy_load/lazy_library.hpp"
#include "platform/text/ascii.hpp"
#include "platform/text/control_escape.hpp"
#include "platform/text/utf8.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

namespace platform::text {
namespace {

bool prints(char32_t cp) {
    if (cp == U' ') return true;
    switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR: return false;
    default: return true;
    }
}

// Past ASCII, code points are told apart by ICU, which loads on first use. Quoting cannot fail
// (it serves messages), so where ICU cannot be loaded every such code point is escaped.
bool can_classify(std::string_view text) {
    // The ASCII test comes first, so that plain text never causes a load.
    return is_ascii_text(text) || lazy_load::load_lazy_library(lazy_load::LazyLibrary::Icu).has_value();
}

void append_escaped(std::string& out, char32_t cp, CombiningMarks marks, bool classify) {
    switch (cp) {
    case U'"': out += "\\\""; return;
    case U'\\': out += "\\\\"; return;
    default: break;
    }
    if (is_control_character(cp)) {
        append_control_escape(out, cp);
        return;
    }
    if (cp < 0x80) { // printable ASCII needs no look-up, nor ICU
        out += static_cast<char>(cp);
        return;
    }
    const auto extends = [&] {
        return marks == CombiningMarks::Escaped && u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_GRAPHEME_EXTEND);
    };
    if (!classify || !prints(cp) || extends()) {
        out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
        return;
    }
    append_utf8(out, cp);
}

} // namespace

std::string debug_quote(std::string_view text, CombiningMarks marks) {
    std::string out = "\"";
    const std::string valid = is_valid_utf8(text) ? std::string(text) : to_utf8_lossy(text);
    const bool classify = can_classify(valid);
    for (std::size_t pos = 0; pos < valid.size();) {
        append_escaped(out, next_code_point(valid, pos), marks, classify);
    }
    out += '"';
    return out;
}

std::string debug_option(const std::optional<std::string>& value, CombiningMarks marks) {
    return value ? "Some(" + debug_quote(*value, marks) + ")" : "None";
}

// Quotes inside an item are escaped, so a comma within one cannot be taken for a separator.
std::string debug_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += debug_quote(items[i]);
    }
    out += ']';
    return out;
}

} // namespace platform::text
