#pragma once

#include <string_view>

namespace bundra::cli {

// Writes all of `text` to standard error, with the user information of every URL in it
// redacted, retrying interrupted writes. A failure ends the write silently: log records and
// crash reports must never turn into failures of their own.
void write_stderr_all(std::string_view text) noexcept;

} // namespace bundra::cli
