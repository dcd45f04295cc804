/*
 * Throws `InternalError`, its message ending in `what`, which must not be null.
 */
#include "platform/error/internal_error.hpp"

namespace platform {

void unreachable(const char* what) {
    throw InternalError(std::string("internal error: entered unreachable code: ") + what);
}

} // namespace platform
