#pragma once

#include <cstdint>
#include <string_view>

namespace bundra::auth {

// Which side of an index a login probe addressed: its read surface (`index.json`) or its API
// (`v1/whoami`).
enum class ProbeSurface { Read, Api };

struct SurfaceRejection {
    ProbeSurface surface;
    std::uint16_t status;
    friend bool operator==(const SurfaceRejection&, const SurfaceRejection&) = default;
};

// "read" or "api", as stored in a credential record's `validated` list.
std::string_view probe_surface_name(ProbeSurface surface);

// The file a probe of the surface requests: "index.json" or "v1/whoami".
std::string_view probe_surface_file(ProbeSurface surface);

} // namespace bundra::auth
