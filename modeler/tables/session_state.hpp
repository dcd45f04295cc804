#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quarve::tables {

// The model-cache slot of a session behind its one-permit lock, shared between the session and
// its pending operations.
template <class ModelCache>
struct SessionModelSlot {
    std::mutex lock;
    std::optional<ModelCache> cache;
};

// What a new session starts with: a fresh identifier, an empty model-cache slot and bookkeeping
// (maps, counters, optional values) in its empty default state.
template <class ModelCache, class Bookkeeping>
struct SessionState {
    std::string id;
    std::shared_ptr<SessionModelSlot<ModelCache>> model = std::make_shared<SessionModelSlot<ModelCache>>();
    Bookkeeping bookkeeping{};
};

// A random version 4 UUID from the operating system's entropy source, as hyphenated lower-case
// text. Throws `platform::InternalError` when the entropy source cannot be read.
std::string new_session_id();

template <class ModelCache, class Bookkeeping>
SessionState<ModelCache, Bookkeeping> new_session_state() {
    SessionState<ModelCache, Bookkeeping> state;
    state.id = new_session_id();
    return state;
}

} // namespace quarve::tables
