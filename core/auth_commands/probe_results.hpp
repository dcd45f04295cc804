#pragma once

#include "core/auth/probe_surface.hpp"
#include "core/auth_commands/whoami_identity.hpp"

#include <optional>
#include <string>
#include <vector>

namespace bundra::auth {

// What the probes of one login found.
struct ProbeResults {
    std::optional<WhoamiIdentity> identity; // from a 200 answer of the API probe
    std::vector<ProbeSurface> accepted;     // in the order the surfaces accepted
    std::vector<SurfaceRejection> rejected;
    std::vector<std::string> challenge_schemes; // announced by the read surface when it rejected
};

} // namespace bundra::auth
