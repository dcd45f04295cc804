#pragma once

// The records that generate_stubs.py lays out for every library loaded on first use and every
// function of it the module calls. The layout is the stubs' own: keep both in step.

#include "platform/lazy_load/library_load_error.hpp"

#include <expected>
#include <span>

namespace platform::lazy_load {

struct LazyLibraryRecord {
    void* handle; // set once the library is open
    const char* soname;
    const char* group;
};

struct LazyFunctionEntry {
    void* target; // the binder until the function is found
    const char* name;
    LazyLibraryRecord* library;
};

// Every entry the linker kept: those of the functions the module calls. Empty where the
// libraries are linked as usual.
std::span<LazyFunctionEntry> lazy_function_entries();

// Opens the entry's library when it is not open yet, finds the function and fills the slot.
std::expected<void*, LibraryLoadError> bind_lazy_entry(LazyFunctionEntry& entry);

} // namespace platform::lazy_load
