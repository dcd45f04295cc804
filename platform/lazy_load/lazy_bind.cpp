// The binder behind the stubs of generate_stubs.py, reached by a call whose slot is still empty.
// Every operation that needs a library loaded on first use checks it first (load_lazy_library),
// which fills all its slots; a call that gets here skipped that check. It still binds when the
// library loads, but when it cannot, the call has no result to give and nothing to report an
// error to, so the process stops with a message that names the programming error.

#include "platform/lazy_load/lazy_entries.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" [[gnu::visibility("hidden")]] void* quarve_lazy_bind(platform::lazy_load::LazyFunctionEntry* entry) noexcept {
    auto function = platform::lazy_load::bind_lazy_entry(*entry);
    if (function) return *function;
    std::fprintf(stderr,
                 "quarve: internal error: %s was called without the load check of its library (a bug); %s\n",
                 entry->name, function.error().message().c_str());
    std::abort();
}
