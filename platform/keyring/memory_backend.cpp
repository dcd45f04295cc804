/*
 * Implements the keyring on a map, with each method holding the mutex for its whole body. The
 * three backend operations look at the planned failure before they touch the map, so a failing
 * call changes no entry.
 */
#include "platform/keyring/memory_backend.hpp"

namespace platform::keyring {

std::expected<std::optional<std::string>, KeyringFailure> MemoryBackend::get(std::string_view service,
                                                                             std::string_view user) {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(*failure_);
    // The pair keeps the two texts apart: ("a", "bc") and ("ab", "c") are different entries.
    const auto it = entries_.find({std::string(service), std::string(user)});
    if (it == entries_.end()) return std::optional<std::string>{};
    return std::optional<std::string>(it->second);
}

std::expected<void, KeyringFailure> MemoryBackend::set(std::string_view service, std::string_view user,
                                                       std::string_view secret) {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(*failure_);
    // operator[] creates a missing entry and the assignment replaces an existing one.
    entries_[{std::string(service), std::string(user)}] = std::string(secret);
    return {};
}

std::expected<void, KeyringFailure> MemoryBackend::remove(std::string_view service, std::string_view user) {
    std::lock_guard lock(mutex_);
    if (failure_) return std::unexpected(*failure_);
    // Erasing an absent key does nothing, so removal still succeeds.
    entries_.erase({std::string(service), std::string(user)});
    return {};
}

// The failure is copied out on each call and stays until replaced; std::nullopt ends it.
void MemoryBackend::fail_with(std::optional<KeyringFailure> failure) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
}

std::size_t MemoryBackend::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace platform::keyring
