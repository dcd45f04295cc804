#pragma once

#include <string_view>

namespace bundra::cli {

// Writes all of `text` to standard output, with the user information of every URL in it
// redacted. A reader that stopped early (a broken pipe) is not an error; any other failure is a
// fault of the run ("failed printing to stdout: …").
void write_stdout_all(std::string_view text);

} // namespace bundra::cli
