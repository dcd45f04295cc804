#pragma once

#include "bindings/argument_records.hpp"
#include "bindings/project_location.hpp"
#include "core/auth/auth_policy.hpp"
#include "core/config/config.hpp"
#include "core/lock/lock.hpp"
#include "core/project/runtime.hpp"
#include "platform/error/error.hpp"
#include "platform/http/client.hpp"

#include <expected>

namespace bundra::py {

// The resolution settings the lock command takes from the command line or from Python.
struct LockResolution {
    std::vector<std::string> index;
    std::vector<std::string> default_index;
    bool no_index = false;
    bool include_std = false;
};

// The lock of the located project, as the `lock` command computes it: the project itself as an
// editable entry (nominal path "."), then every project its usages solve to. The projects the
// caller provides, and the standard libraries unless `include_std`, answer first and are locked
// without sources; everything else is resolved by the standard resolvers over the existing
// environment, the HTTP client (through the policy) and the index locations of the options and
// the configuration. The lock comes back in canonical order; nothing is written. A failed solve
// is the lock computation's solver failure inside the returned error's chain.
std::expected<lock::Lock, platform::ErrorPtr>
compute_project_lock(const LockResolution& resolution, const auth::SharedAuthPolicy& policy,
                     const config::Config& config, const ProvidedMap& provided, project::RuntimeHandle runtime,
                     const platform::http::Client& client, const LocatedProject& located);

} // namespace bundra::py
