/*
 * Turns a glob failure into text for the reader. The kind picks a fixed sentence, except for an
 * invalid range or a regular-expression failure, whose text was put in `detail_` at construction.
 * The full message then puts the glob in front of that reason when the glob is known.
 */
#include "core/auth/glob_error.hpp"

#include "platform/text/utf8.hpp"

#include <fmt/format.h>

namespace bundra::auth {

namespace {

std::string utf8_of(char32_t code_point) {
    std::string text;
    platform::text::append_utf8(text, code_point);
    return text;
}

} // namespace

GlobError::GlobError(std::optional<std::string> glob, Kind kind, std::string detail)
    : glob_(std::move(glob)), kind_(kind), detail_(std::move(detail)) {}

// The text is made here, while both ends are known: 'z' and 'a' give "invalid range; 'z' > 'a'".
GlobError GlobError::invalid_range(std::string glob, char32_t range_start, char32_t range_end) {
    return GlobError(std::move(glob), Kind::InvalidRange,
                     fmt::format("invalid range; '{}' > '{}'", utf8_of(range_start), utf8_of(range_end)));
}

std::string GlobError::reason() const {
    switch (kind_) {
    case Kind::InvalidRecursive: return "invalid use of **; must be one path component";
    case Kind::UnclosedClass: return "unclosed character class; missing ']'";
    case Kind::InvalidRange: return detail_;
    case Kind::UnopenedAlternates: return "unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)";
    case Kind::UnclosedAlternates: return "unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)";
    case Kind::NestedAlternates: return "nested alternate groups are not allowed";
    case Kind::DanglingEscape: return "dangling '\\'";
    case Kind::Regex: return detail_;
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::string GlobError::message() const {
    // `compile_glob` gives no glob for an engine failure, so the reason stands alone.
    if (!glob_) return reason();
    return fmt::format("error parsing glob '{}': {}", *glob_, reason());
}

} // namespace bundra::auth
