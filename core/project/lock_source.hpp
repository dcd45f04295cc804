#pragma once

#include "core/lock/source.hpp"

#include <optional>
#include <string>

namespace bundra::project {

// The lockfile's record of where a project can be fetched again; the project kinds return it.
using Source = lock::Source;

// What the lock computation lends to `lock_sources`: the roots found by discovery, absolute and
// canonical. Local kinds record their path relative to the first one present.
struct LockContext {
    std::optional<std::string> workspace_root{};
    std::optional<std::string> project_root{};
};

} // namespace bundra::project
