#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>

namespace bundra::symbols {

// What a keyword does to the reading of a top-level statement.
enum class KeywordRole : std::uint8_t {
    Ignore,
    References,             // a reference list follows
    MultiplicityReferences, // an optional `[…]`, then a reference list, follow
    Stop,                   // the rest of the statement is not read
};

struct KeywordEntry {
    std::string_view text;
    KeywordRole role;
};

using KeywordMap = std::unordered_map<std::string_view, KeywordRole>;

// Later entries replace earlier ones with the same text.
KeywordMap build_keyword_map(std::span<const KeywordEntry> entries);

std::span<const KeywordEntry> sysml_keywords();
std::span<const KeywordEntry> kerml_keywords();

} // namespace bundra::symbols
