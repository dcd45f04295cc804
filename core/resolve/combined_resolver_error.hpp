#pragma once

#include "core/index/index_protocol_error.hpp"
#include "core/project/git_project_error.hpp"
#include "core/resolve/carried_error.hpp"
#include "core/resolve/env_resolver.hpp"
#include "core/resolve/file_location_error.hpp"

namespace bundra::resolve {

namespace combined_failure {
using File = Carried<"File", FileLocationError>;
// The local environment's resolver cannot fail, so this variant never occurs.
using Local = Carried<"Local", LocalEnvResolver::Error>;
// The git candidate could not be made; it comes out as an error item of the candidates.
using Remote = Carried<"Remote", project::GitProjectError>;
using Index = Carried<"Index", index::IndexProtocolError>;
} // namespace combined_failure

// The failure of the combined resolver, or an error item of its candidates, under the part that
// met it; it prints exactly as the carried failure and adds no line to an error chain.
class CombinedResolverError final : public CarryingError<combined_failure::File, combined_failure::Local,
                                                         combined_failure::Remote, combined_failure::Index> {
public:
    using File = combined_failure::File;
    using Local = combined_failure::Local;
    using Remote = combined_failure::Remote;
    using Index = combined_failure::Index;
    using CarryingError::CarryingError;
};

} // namespace bundra::resolve
