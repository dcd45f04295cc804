#pragma once

#include <cstdint>
#include <string>

namespace bundra::cli {

// What follows a stored token's expiry time: nothing, "(expired)", or the days it has left,
// styled more urgently as the day comes nearer.
std::string expiry_suffix(bool expired, bool has_expiry, std::int64_t days_left);

} // namespace bundra::cli
