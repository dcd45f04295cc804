#pragma once

#include "core/project/git_project_error.hpp"
#include "core/resolve/carried_error.hpp"
#include "core/resolve/http_project_error.hpp"

namespace bundra::resolve {

// The failure of a remote candidate, under the form (git or HTTP) that failed; it adds no words.
class RemoteResolvedProjectError final
    : public CarryingError<Carried<"GitRead", project::GitProjectError>, Carried<"HTTPRead", HttpProjectError>> {
public:
    using GitRead = Carried<"GitRead", project::GitProjectError>;
    using HTTPRead = Carried<"HTTPRead", HttpProjectError>;
    using CarryingError::CarryingError;
};

} // namespace bundra::resolve
