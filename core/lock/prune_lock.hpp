#pragma once

#include "core/lock/lock.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace bundra::lock {

// Strikes `removed_usage` from the working project's entry and drops every project that the
// lock's editable roots no longer reach through usages (first identifiers). The roots are the
// projects whose only source is `Editable` with a path inside the lock's directory; the working
// project is the root with this publisher and name.
// Returns nothing when the lock has no working project (the lock is unchanged); otherwise the
// dropped projects in their former order, empty when nothing was dropped (the lock is unchanged
// too when the working project did not list the usage). Expects a validated lock.
std::optional<std::vector<Project>> prune_lock_unreachable(Lock& lock, std::optional<std::string_view> publisher,
                                                           std::string_view name, std::string_view removed_usage);

} // namespace bundra::lock
