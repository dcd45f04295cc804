#pragma once

#include "cli/tree/root/args.hpp"
#include "cli/tree/subcommands/field_operation.hpp"

#include <string>

namespace bundra::cli::testing {

// A compact text of a record: "name{field=value ...}", leaving out absent values, false flags
// and empty lists, so a table of cases states only what a command line set.
std::string dump(const Args& args);
std::string dump(const Commands& command);
std::string dump(const FieldOperation& operation);

} // namespace bundra::cli::testing
