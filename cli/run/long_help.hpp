#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bundra::cli {

// The text that parsing `argv` (program path first) against the command tree stops with, plain:
// a help or version display or a parser error with its usage line. Nothing when the vector
// parses completely. The program path's final component names the program in usage lines.
std::optional<std::string> render_cli_long_help(const std::vector<std::string>& argv);

} // namespace bundra::cli
