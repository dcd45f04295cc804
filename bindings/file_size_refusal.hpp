#pragma once

#include "platform/error/error.hpp"

namespace bundra::py {

// A project file left unwritten because it would be too large to read back was made so by the
// caller's values: raises ValueError with the refusal's text, wherever in `error`'s chain it is.
// Returns when the chain holds no such refusal.
void raise_if_file_too_large(const platform::Error& error);

} // namespace bundra::py
