#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bundra::auth {

// Whether an index announced HTTP basic authentication in its challenges (ASCII case ignored).
bool has_basic_challenge(const std::vector<std::string>& schemes);

// Names the announced schemes that are neither bearer nor basic; none when there are none.
std::optional<std::string> unsupported_challenge_note(const std::vector<std::string>& schemes);

} // namespace bundra::auth
