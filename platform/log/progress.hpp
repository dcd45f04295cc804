#pragma once

#include "platform/log/style.hpp"

#include <string>
#include <string_view>

namespace platform::log {

// The style that every progress line's verb is written in. Plain until the command line sets
// it at start-up.
void set_progress_header_style(Style style);
Style progress_header_style();

// The header style's start, `verb` right-aligned in 12 columns, the reset, a blank, `details`.
std::string progress_line(std::string_view verb, std::string_view details);

// Logs the progress line as one Info record at `target`.
void log_progress(std::string_view target, std::string_view verb, std::string_view details);

} // namespace platform::log
