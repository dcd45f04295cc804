/*
 * Loads ICU through the lazy loader and hands a load error back to the caller.
 */
#include "platform/unicode/unicode_services.hpp"

#include "platform/lazy_load/lazy_library.hpp"

namespace platform::unicode {

std::expected<void, lazy_load::LibraryLoadError> open_unicode_services() {
    return lazy_load::load_lazy_library(lazy_load::LazyLibrary::Icu);
}

} // namespace platform::unicode
