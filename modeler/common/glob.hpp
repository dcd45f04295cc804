#pragma once

#include "platform/regex/regex.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quarve::common {

// A glob translated into regular expressions of its own dialect.
struct CompiledGlob {
    std::string pattern; // as given
    std::string base;    // literal directory part before the first wildcard, `~` expanded
    std::string body;    // the translated glob part
    // The body compiled whole-match, start-anchored and unanchored; absent for an empty body.
    std::optional<platform::regex::Regex> whole;
    std::optional<platform::regex::Regex> start_anchored;
    std::optional<platform::regex::Regex> unanchored;
    // Decides whether a walk may enter a directory; absent when it never may.
    std::optional<platform::regex::Regex> directory;
};

// A pattern without wildcards (`~` expanded, escapes removed), or a glob.
using GlobPattern = std::variant<std::string, CompiledGlob>;

struct GlobError {
    std::string pattern;
    std::string message; // the expression engine's
};

std::expected<GlobPattern, GlobError> glob_to_regex(std::string_view pattern);

// Expands a leading `~` to $HOME (else $USERPROFILE), drops a leading `./` and every backslash.
std::string expand_home_tilde(std::string_view text);

// The translation of a glob part alone (exposed for tests).
std::string translate_glob_body(std::string_view glob_part);

// Whether an entry found while walking below `walk_root` matches the glob.
bool glob_entry_matches(const CompiledGlob& glob, std::string_view walk_root, std::string_view entry_path,
                        bool is_directory);

// A path as matching text: invalid UTF-8 replaced, every `\` turned into `/`.
std::string path_match_text(std::string_view path);

} // namespace quarve::common
