#pragma once

#include "pyapi/ref.hpp"

#include <string_view>

namespace pyapi {

// The text of an exception raised here, as a new str (null with the error set when it cannot be
// made): URL user information redacted and control characters escaped as the command line shows
// them, the line feeds and tabs of a multi-line message kept. Every character reaches the
// caller; an embedded NUL no longer ends the text.
Ref exception_text(std::string_view message);

} // namespace pyapi
