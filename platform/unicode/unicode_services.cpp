#include "platform/unicode/unicode_services.hpp"

#include "platform/lazy_load/lazy_library.hpp"

#include <algorithm>

namespace platform::unicode {

std::expected<void, lazy_load::LibraryLoadError> open_unicode_services() {
    return lazy_load::load_lazy_library(lazy_load::LazyLibrary::Icu);
}

bool is_ascii_text(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace platform::unicode
