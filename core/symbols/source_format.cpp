/*
 * Finds the source format that belongs to a file extension by comparing it, letter case aside,
 * with the two known ones.
 */
#include "core/symbols/source_format.hpp"

#include <algorithm>

namespace bundra::symbols {
namespace {

// Texts of different length are unequal, so neither "sysm" nor ".sysml" with its dot matches
// "sysml". Only A to Z are folded, whatever the locale.
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

std::optional<SourceFormat> source_format_from_extension(std::string_view extension) {
    if (equals_ascii_case_insensitive(extension, "sysml")) return SourceFormat::SysML;
    if (equals_ascii_case_insensitive(extension, "kerml")) return SourceFormat::KerML;
    return std::nullopt;
}

} // namespace bundra::symbols
