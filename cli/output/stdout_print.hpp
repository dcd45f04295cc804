#pragma once

#include <string_view>

namespace bundra::cli {

// Writes a command's result to standard output, with the user information of every URL in it
// redacted and without its style sequences unless standard output wants colour. A reader that
// closed the pipe is ignored; any other failed write is a fault ("failed printing to stdout: {}").
void print_stdout(std::string_view text);

} // namespace bundra::cli
