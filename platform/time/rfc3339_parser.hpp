#pragma once

#include "platform/time/instant.hpp"
#include "platform/time/time_parse_error.hpp"

#include <expected>
#include <string_view>

namespace platform::time {

// An RFC 3339 date-time with a mandatory UTC offset ("2025-03-13T12:00:00+02:00"). Also
// accepted, as common timestamp parsers do: `t` or a space between date and time, a lower-case
// `z`, any number of fraction digits (digits past nanoseconds are cut off), a leap second
// :60 (counted as the next second) and RFC 9557 bracketed annotations after the offset, which
// are ignored.
std::expected<Instant, TimeParseError> parse_rfc3339(std::string_view text);

} // namespace platform::time
