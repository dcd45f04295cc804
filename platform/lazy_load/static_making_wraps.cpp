// Linked into the module alone, with `--wrap` of the three guard functions (entry_points): every
// first making of a function-local static in the module is counted (static_makings.hpp).

#include "platform/lazy_load/static_makings.hpp"

#include <cstdint>

extern "C" {

int __real___cxa_guard_acquire(std::int64_t* guard);
void __real___cxa_guard_release(std::int64_t* guard);
void __real___cxa_guard_abort(std::int64_t* guard);

int __wrap___cxa_guard_acquire(std::int64_t* guard) {
    platform::lazy_load::static_making_begins();
    const int to_make = __real___cxa_guard_acquire(guard);
    // Made meanwhile by another thread: nothing for this one to make.
    if (to_make == 0) platform::lazy_load::static_making_ends();
    return to_make;
}

void __wrap___cxa_guard_release(std::int64_t* guard) {
    __real___cxa_guard_release(guard);
    platform::lazy_load::static_making_ends();
}

void __wrap___cxa_guard_abort(std::int64_t* guard) {
    __real___cxa_guard_abort(guard);
    platform::lazy_load::static_making_ends();
}

} // extern "C"
