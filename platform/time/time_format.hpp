#pragma once

#include "platform/time/instant.hpp"

#include <string>

namespace platform::time {

// RFC 3339 in UTC with whole seconds: "2025-03-13T00:00:00Z". The fraction is cut off.
std::string format_rfc3339_utc(Instant instant);

// The time text of messages, "%Y-%m-%d %H:%M:%S UTC": "2025-03-13 00:00:00 UTC".
std::string format_utc_timestamp(Instant instant);

} // namespace platform::time
