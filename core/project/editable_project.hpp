#pragma once

#include "core/project/local_src_project.hpp"

#include <string>

namespace bundra::project {

// A local source project that the lock records as editable, by the path the user gave.
struct EditableProject {
    LocalSrcProject project;
    std::string editable_path;
    // Whether the local project's own `LocalSrc` source follows the `Editable` one.
    bool with_local_source = false;
};

} // namespace bundra::project
