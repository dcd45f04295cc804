#include "platform/lazy_load/lazy_entries.hpp"

#include <dlfcn.h>

using platform::lazy_load::LazyFunctionEntry;

// The linker's bounds of the entry array (-z start-stop-gc keeps only the entries of kept stubs);
// both are null when no stubs were linked.
extern "C" [[gnu::weak, gnu::visibility("hidden")]] LazyFunctionEntry __start_quarve_lazy_entries[];
extern "C" [[gnu::weak, gnu::visibility("hidden")]] LazyFunctionEntry __stop_quarve_lazy_entries[];

namespace platform::lazy_load {
namespace {

std::expected<void*, LibraryLoadError> open_library(LazyLibraryRecord& library) {
    void* handle = __atomic_load_n(&library.handle, __ATOMIC_ACQUIRE);
    if (handle != nullptr) return handle;
    // Two threads may both open it; dlopen counts references and returns the same handle.
    handle = dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        return std::unexpected(LibraryLoadError::cannot_open(library.soname, reason != nullptr ? reason : ""));
    }
    __atomic_store_n(&library.handle, handle, __ATOMIC_RELEASE);
    return handle;
}

} // namespace

std::span<LazyFunctionEntry> lazy_function_entries() {
    if (__start_quarve_lazy_entries == nullptr) return {};
    return {__start_quarve_lazy_entries, __stop_quarve_lazy_entries};
}

std::expected<void*, LibraryLoadError> bind_lazy_entry(LazyFunctionEntry& entry) {
    auto handle = open_library(*entry.library);
    if (!handle) return std::unexpected(std::move(handle.error()));
    void* function = dlsym(*handle, entry.name);
    if (function == nullptr) return std::unexpected(LibraryLoadError::missing_function(entry.library->soname, entry.name));
    __atomic_store_n(&entry.target, function, __ATOMIC_RELEASE);
    return function;
}

} // namespace platform::lazy_load
