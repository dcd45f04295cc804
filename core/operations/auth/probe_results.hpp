#pragma once

#include "core/auth/probe_surface.hpp"
#include "core/operations/auth/whoami_identity.hpp"

#include <optional>
#include <string>
#include <vector>

namespace bundra::operations {

// What the probes of one login found.
struct ProbeResults {
    std::optional<WhoamiIdentity> identity; // from a 200 answer of the API probe
    std::vector<auth::ProbeSurface> accepted;     // in the order the surfaces accepted
    std::vector<auth::SurfaceRejection> rejected;
    std::vector<std::string> challenge_schemes; // announced by the read surface when it rejected
};

} // namespace bundra::operations
