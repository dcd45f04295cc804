#pragma once

#include "core/project/local_src_project.hpp"

#include <string>
#include <vector>

namespace bundra::project {

// An editable project's sources: `Editable` with its path, then, when the project is to name its
// own directory too, that directory's `LocalSrc` source.
ProjectResult<std::vector<Source>> editable_lock_sources(const LocalSrcProject& project,
                                                         const std::string& editable_path, bool include_own_sources,
                                                         const LockContext& context);

} // namespace bundra::project
