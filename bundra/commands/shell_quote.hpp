#pragma once

#include "core/operations/shell_quote.hpp"

namespace bundra::cli {

// The index hints of the core quote paths the same way; one function serves both.
using operations::shell_single_quote;

} // namespace bundra::cli
