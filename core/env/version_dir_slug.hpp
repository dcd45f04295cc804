#pragma once

#include <string>
#include <string_view>

namespace bundra::env {

// A short, file-name-safe form of a version text for the name of an entry directory: trimmed of
// punctuation, white space and invisible characters at both ends, case-folded and composed
// (NFC); ASCII letters and digits and non-ASCII characters kept, every run of other ASCII
// characters, U+FFFD and Bidi controls written as one `.` (for a `.`) or `-`; at most 30 bytes.
std::string version_dir_slug(std::string_view version);

} // namespace bundra::env
