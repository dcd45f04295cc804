#pragma once

#include "platform/lazy_load/library_load_error.hpp"

#include <expected>

namespace platform::lazy_load {

// The groups of libraries the extension module loads on first use (ext/CMakeLists.txt names
// the same groups).
enum class LazyLibrary {
    Curl,   // libcurl
    Secret, // libsecret with GLib
    Icu,    // ICU's common and i18n libraries
};

// Loads every library of the group and finds every function of it that the module calls, so
// that no later call can fail: the check an operation makes before it first needs the group.
// Cheap once it has succeeded; a failure is tried again at the next check. Always succeeds where
// the libraries are linked as usual.
std::expected<void, LibraryLoadError> load_lazy_library(LazyLibrary group);

} // namespace platform::lazy_load
