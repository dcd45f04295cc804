/*
 * Binds every entry of a group, found by comparing group names, under the first-use lock, and
 * remembers success in one flag per group that later checks read without the lock.
 */
#include "platform/lazy_load/lazy_library.hpp"

#include "platform/lazy_load/first_use_lock.hpp"
#include "platform/lazy_load/lazy_entries.hpp"

#include <array>
#include <atomic>
#include <string_view>

namespace platform::lazy_load {
namespace {

// Indexed by the LazyLibrary value, so the order must follow the enum: Icu is 2 and gives "icu".
constexpr std::array<std::string_view, 3> group_names = {"curl", "secret", "icu"};

std::array<std::atomic<bool>, group_names.size()> g_loaded{};

std::expected<void, LibraryLoadError> bind_group(std::string_view group) {
    for (LazyFunctionEntry& entry : lazy_function_entries()) {
        if (entry.library->group != group) continue;
        // The first failure ends the walk and leaves the group's flag unset.
        if (auto bound = bind_lazy_entry(entry); !bound) return std::unexpected(std::move(bound.error()));
    }
    return {};
}

} // namespace

std::expected<void, LibraryLoadError> load_lazy_library(LazyLibrary group) {
    const auto index = static_cast<std::size_t>(group);
    if (g_loaded[index].load(std::memory_order_acquire)) return {};
    const auto held = hold_first_use_lock();
    // Another thread may have bound the group while this one waited for the lock.
    if (g_loaded[index].load(std::memory_order_relaxed)) return {};
    auto bound = bind_group(group_names[index]);
    // The release pairs with the acquire above: a thread that sees the flag set also sees the
    // filled slots.
    if (bound) g_loaded[index].store(true, std::memory_order_release);
    return bound;
}

} // namespace platform::lazy_load
