#pragma once

#include "core/auth/glob_error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::auth {

// Translates one URL glob into a PCRE2 expression (UTF mode, dot matching every character)
// that matches the whole glob and nothing else; the caller anchors it.
//
// Every URL glob of the program uses the same options: case-sensitive; `*` and `?` never
// match `/`, only `**` as a whole path component crosses it; `\` escapes the next character;
// `[...]` classes (negated by `!` or `^`) must be closed; `{a,b}` alternatives do not nest
// and an empty alternative is dropped.
std::expected<std::string, GlobError> url_glob_to_regex(std::string_view glob);

} // namespace bundra::auth
