#pragma once

#include <string>
#include <string_view>

namespace bundra::operations {

// The text as one word for a POSIX shell: always in single quotes, each single quote inside
// written as '\''. Hints that show a command line to copy use it for paths.
std::string shell_single_quote(std::string_view text);

} // namespace bundra::operations
