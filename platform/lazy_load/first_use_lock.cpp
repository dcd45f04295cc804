#include "platform/lazy_load/first_use_lock.hpp"

namespace platform::lazy_load {
namespace {

// Constant-initialised, so no first use of its own to guard, and never destroyed in effect (its
// destructor does nothing): a thread may still set something up while the process exits.
constinit std::mutex g_first_use;

} // namespace

std::unique_lock<std::mutex> hold_first_use_lock() { return std::unique_lock(g_first_use); }

void take_first_use_lock_before_fork() noexcept { g_first_use.lock(); }

void give_back_first_use_lock_after_fork() noexcept { g_first_use.unlock(); }

} // namespace platform::lazy_load
