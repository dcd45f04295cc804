#pragma once

#include "platform/http/origin_limit.hpp"

#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform::http::detail {

// What a pool knows of one origin: its limit, and how many of its transfers are under way.
struct OriginState {
    OriginLimit limit;
    std::size_t running = 0;
    std::size_t running_wanted = 0; // of those, the ones a caller waits on
    // When the next connection made ahead may open, for a server whose new connections are paced.
    std::chrono::steady_clock::time_point next_open{};
};

// The origins (scheme, host and port) a pool has sent to, most recently used first. Only a few are
// remembered: past that the least recently used one that no transfer holds is forgotten, so that
// many origins (a chain of redirects, say) cannot make the map grow without bound.
class OriginLimits {
public:
    static constexpr std::size_t kRemembered = 64;

    // The state of `url`'s origin, made afresh when it is not remembered.
    std::shared_ptr<OriginState> of(std::string_view url);
    std::size_t remembered() const { return by_origin_.size(); }
    // How many connections the origins remembered may use at once: each its limit, and its
    // wanted transfers, which may pass it.
    std::size_t connections_in_reach() const;

    // "scheme://host:port" of `url`, lowercase, without user information; the port is the
    // scheme's default when not given. A URL without "://" is its own origin.
    static std::string origin_of(std::string_view url);

private:
    using Entry = std::pair<std::string, std::shared_ptr<OriginState>>;
    void forget_one_unused();

    std::list<Entry> recent_;
    std::unordered_map<std::string, std::list<Entry>::iterator> by_origin_;
};

} // namespace platform::http::detail
