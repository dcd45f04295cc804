#include "platform/http/origin_limits.hpp"

#include "platform/text/ascii.hpp"

#include <algorithm>

namespace platform::http::detail {

namespace {

std::string lowercase(std::string_view mixed) {
    std::string lowered(mixed);
    std::ranges::transform(lowered, lowered.begin(), text::to_ascii_lower);
    return lowered;
}

// A bracketed IPv6 host keeps its colons; the port follows the last colon after it.
bool has_port(std::string_view host_and_port) {
    const std::size_t colon = host_and_port.rfind(':');
    return colon != std::string_view::npos && host_and_port.find(']', colon) == std::string_view::npos;
}

} // namespace

std::string OriginLimits::origin_of(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return lowercase(url);
    const std::string scheme = lowercase(url.substr(0, scheme_end));
    std::string_view authority = url.substr(scheme_end + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string origin = scheme + "://" + lowercase(authority);
    if (!has_port(authority)) origin += scheme == "https" ? ":443" : scheme == "http" ? ":80" : "";
    return origin;
}

std::shared_ptr<OriginState> OriginLimits::of(std::string_view url) {
    std::string origin = origin_of(url);
    if (const auto known = by_origin_.find(origin); known != by_origin_.end()) {
        recent_.splice(recent_.begin(), recent_, known->second);
        return known->second->second;
    }
    if (by_origin_.size() >= kRemembered) forget_one_unused();
    recent_.emplace_front(origin, std::make_shared<OriginState>());
    by_origin_.emplace(std::move(origin), recent_.begin());
    return recent_.front().second;
}

std::size_t OriginLimits::connections_in_reach() const {
    std::size_t total = 0;
    for (const auto& [origin, state] : recent_)
        total += state->limit.limit() + state->running_wanted;
    return total;
}

// Transfers under way or waiting hold their origin's state: it stays while they do, so that its
// count of transfers stays true. Those are few, so the search from the oldest end is short.
void OriginLimits::forget_one_unused() {
    for (auto entry = recent_.end(); entry != recent_.begin();) {
        --entry;
        if (entry->second.use_count() > 1) continue;
        by_origin_.erase(entry->first);
        recent_.erase(entry);
        return;
    }
}

} // namespace platform::http::detail
