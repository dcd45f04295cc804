/*
 * Holds the keyword tables of the two source formats and turns a table into a hash map from a
 * keyword's text to its role. `StatementReader` looks tokens up in that map to decide whether to
 * pass over a word, skip the references after it or stop reading. The map's keys are views, so the
 * texts of the entries must outlive it; those of the tables here are string literals and live as
 * long as the program.
 */
#include "core/symbols/keyword_map.hpp"

#include <array>

namespace bundra::symbols {
namespace {

using enum KeywordRole;

// Symbols stand beside words because the reader looks both up the same way, and it refuses a
// symbol that is not listed. In `part x : A;` the word `part` is passed over, `x` is not listed
// and so becomes the name, and `:` makes the reader skip `A`. A word with a reference role must be
// followed by at least one name, so giving a word that role makes statements fail where nothing
// follows it.
constexpr std::array sysml_list = std::to_array<KeywordEntry>({
    {"abstract", Ignore},
    {"public", Ignore},
    {"protected", Ignore},
    {"private", Ignore},
    {"in", Ignore},
    {"out", Ignore},
    {"inout", Ignore},
    {"ref", Ignore},
    {"readonly", Ignore},
    {"do", Ignore},
    {"entry", Ignore},
    {"exit", Ignore},
    {"enum", Ignore},
    {"standard", Ignore},
    {"nonunique", Ignore},
    {"ordered", Ignore},
    {"library", Ignore},
    {"package", Ignore},
    {"doc", Ignore},
    {"attribute", Ignore},
    {"alias", Ignore},
    {"def", Ignore},
    {"metadata", Ignore},
    {"item", Ignore},
    {"part", Ignore},
    {"port", Ignore},
    {"calc", Ignore},
    {"occurrence", Ignore},
    {"event", Ignore},
    {"requirement", Ignore},
    {"action", Ignore},
    {"return", Ignore},
    {"constraint", Ignore},
    {"assert", Ignore},
    {"flow", Ignore},
    {"subject", Ignore},
    {"derived", Ignore},
    {"view", Ignore},
    {"viewpoint", Ignore},
    {"concern", Ignore},
    {"verification", Ignore},
    {"objective", Ignore},
    {"analysis", Ignore},
    {"allocation", Ignore},
    {"use", Ignore},
    {"case", Ignore},
    {"connection", Ignore},
    {"state", Ignore},
    {"rendering", Ignore},
    {"interface", Ignore},
    {"succession", Ignore},
    {"transition", Ignore},
    {"message", Ignore},
    {"binding", Ignore},
    {"result", Ignore},
    {"require", Ignore},
    {"defined", Ignore},
    {":", References},
    {"by", References},
    {":>", References},
    {"subsets", References},
    {"specializes", References},
    {":>>", References},
    {"redefines", References},
    {"end", References},
    {"accept", References},
    {"via", References},
    {"connect", MultiplicityReferences},
    {"to", MultiplicityReferences},
    {"first", MultiplicityReferences},
    {"satisfy", MultiplicityReferences},
    {"import", Stop},
    {"for", Stop},
    {"default", Stop},
    {":=", Stop},
    {"bind", Stop},
    {"assign", Stop},
    {"then", Stop},
});

// KerML files are read with the visibility and library words only: any other top-level word is
// taken as a name, so a declaration such as `classifier C;` is refused rather than indexed.
constexpr std::array kerml_list = std::to_array<KeywordEntry>({
    {"public", Ignore},
    {"protected", Ignore},
    {"private", Ignore},
    {"standard", Ignore},
    {"library", Ignore},
    {"package", Ignore},
});

} // namespace

KeywordMap build_keyword_map(std::span<const KeywordEntry> entries) {
    KeywordMap map;
    // Room for all entries is made at once, so that filling the map does not rehash it.
    map.reserve(entries.size());
    // Assigning lets the last entry of a text win, where `emplace` would keep the first; a caller
    // can thus append its own entries to override a role.
    for (const auto& entry : entries)
        map.insert_or_assign(entry.text, entry.role);
    return map;
}

// The spans view static arrays, so they stay valid for the whole run.
std::span<const KeywordEntry> sysml_keywords() { return sysml_list; }
std::span<const KeywordEntry> kerml_keywords() { return kerml_list; }

} // namespace bundra::symbols
