#pragma once

#include <string>
#include <vector>

namespace bundra::operations {

// Where projects and their dependencies are looked up, as the command line's options and the
// Python functions' arguments give it.
struct ResolutionOptions {
    std::vector<std::string> index;
    std::vector<std::string> default_index;
    bool no_index = false;
    bool include_std = false;
    friend bool operator==(const ResolutionOptions&, const ResolutionOptions&) = default;
};

} // namespace bundra::operations
