#pragma once

#include <string_view>

namespace bundra::cli {

// Writes `text` to standard output in one go, without its style sequences unless standard output
// wants colour. A reader that closed the pipe is no error (the text is dropped); any other
// failure is an internal error, "failed printing to stdout: {}".
void print_stdout(std::string_view text);

} // namespace bundra::cli
