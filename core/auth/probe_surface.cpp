/*
 * Maps each probe surface to its short name and to the file that a probe of it requests.
 */
#include "core/auth/probe_surface.hpp"

namespace bundra::auth {

std::string_view probe_surface_name(ProbeSurface surface) { return surface == ProbeSurface::Read ? "read" : "api"; }

std::string_view probe_surface_file(ProbeSurface surface) {
    return surface == ProbeSurface::Read ? "index.json" : "v1/whoami";
}

} // namespace bundra::auth
