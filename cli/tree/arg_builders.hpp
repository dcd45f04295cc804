#pragma once

#include "cli/parser/arg.hpp"

#include <string>
#include <string_view>

namespace bundra::cli {

// An option's long name: its id with each `_` written as `-`.
std::string long_name_of(std::string_view id);

// `--id`: true when given, false otherwise.
Arg flag_arg(std::string id, std::string help = {});
// `--id <ID>`: one text value.
Arg option_arg(std::string id, std::string help = {});
// A positional that takes one text value.
Arg positional_arg(std::string id, std::string help = {});

} // namespace bundra::cli
