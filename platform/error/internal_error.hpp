#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A programming error ("BUG: …", "internal …", unreachable states). Thrown, never aborts:
// the command line turns it into its crash text and the Python boundary into the panic
// exception.
class InternalError : public std::logic_error {
public:
    explicit InternalError(const std::string& what) : std::logic_error(what) {}
};

[[noreturn]] void unreachable(const char* what);

} // namespace platform
