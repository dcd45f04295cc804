#pragma once

#include "platform/lazy_load/library_load_error.hpp"

#include <expected>

namespace platform::unicode {

// The functions of this folder, and the other users of ICU, need ICU, which the extension module
// loads on first use. An operation that may reach them opens the services first and fails with
// this error when ICU cannot be loaded; a later call then cannot fail to find ICU.
std::expected<void, lazy_load::LibraryLoadError> open_unicode_services();

} // namespace platform::unicode
