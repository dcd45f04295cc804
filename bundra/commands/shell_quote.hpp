#pragma once

#include "core/commands/shell_quote.hpp"

namespace bundra::cli {

// The index hints of the core quote paths the same way; one function serves both.
using commands::shell_single_quote;

} // namespace bundra::cli
