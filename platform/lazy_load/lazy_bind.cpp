// The binder behind the stubs of generate_stubs.py: loads a library on the first call of any of
// its functions and looks each function up once. Without the library the process cannot go on
// (the call has no result to give), so it stops with a message naming what is missing.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" [[gnu::visibility("hidden")]] void* quarve_lazy_bind(void** handle, const char* soname,
                                                                const char* name, void** slot) noexcept {
    void* library = __atomic_load_n(handle, __ATOMIC_ACQUIRE);
    if (library == nullptr) {
        // Two threads may both open it; dlopen counts references and returns the same handle.
        library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "quarve: cannot load %s: %s\n", soname, dlerror());
            std::abort();
        }
        __atomic_store_n(handle, library, __ATOMIC_RELEASE);
    }
    void* function = dlsym(library, name);
    if (function == nullptr) {
        std::fprintf(stderr, "quarve: %s has no function %s\n", soname, name);
        std::abort();
    }
    __atomic_store_n(slot, function, __ATOMIC_RELEASE);
    return function;
}
