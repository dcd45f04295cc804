#pragma once

#include "core/project/git_project_error.hpp"
#include "core/resolve/carried_error.hpp"
#include "core/resolve/http_project_error.hpp"

namespace bundra::resolve {

namespace remote_resolved_failure {
struct GitRead {
    static constexpr std::string_view name = "GitRead";
    project::GitProjectError error;
};
struct HTTPRead {
    static constexpr std::string_view name = "HTTPRead";
    HttpProjectError error;
};
} // namespace remote_resolved_failure

// The failure of a remote candidate, under the form (git or HTTP) that failed; it adds no words.
class RemoteResolvedProjectError final
    : public CarryingError<remote_resolved_failure::GitRead, remote_resolved_failure::HTTPRead> {
public:
    using GitRead = remote_resolved_failure::GitRead;
    using HTTPRead = remote_resolved_failure::HTTPRead;
    using CarryingError::CarryingError;
};

} // namespace bundra::resolve
