/*
 * Builds the error in one of two forms and words its message from whichever of the function name
 * and the reason was given.
 */
#include "platform/lazy_load/library_load_error.hpp"

#include <fmt/format.h>

namespace platform::lazy_load {

LibraryLoadError LibraryLoadError::cannot_open(std::string soname, std::string reason) {
    return LibraryLoadError(std::move(soname), {}, std::move(reason));
}

LibraryLoadError LibraryLoadError::missing_function(std::string soname, std::string function) {
    return LibraryLoadError(std::move(soname), std::move(function), {});
}

std::string LibraryLoadError::message() const {
    // The function name alone tells the forms apart, so missing_function needs a non-empty one.
    if (!function_.empty()) return fmt::format("cannot load {}: it has no function {}", soname_, function_);
    return fmt::format("cannot load {}: {}", soname_, reason_);
}

} // namespace platform::lazy_load
