#pragma once

#include "platform/error/error.hpp"
#include "platform/unicode/unicode_services.hpp"

#include <expected>

namespace bundra::operations {

// Opens the Unicode services (ICU, loaded on first use) for a command that may reach them:
// resolving, installing. Their failure is the command's error.
inline std::expected<void, platform::ErrorPtr> open_unicode_for_operation() {
    auto opened = platform::unicode::open_unicode_services();
    if (!opened) return std::unexpected(platform::make_error<platform::lazy_load::LibraryLoadError>(opened.error()));
    return {};
}

} // namespace bundra::operations
