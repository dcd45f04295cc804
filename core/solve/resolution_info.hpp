#pragma once

#include "core/model/project_usage.hpp"

#include <optional>
#include <string>

namespace bundra::solve {

// What a resolver is asked for one usage: the usage, and the directory against which a
// directory or archive usage's relative path is read.
struct ResolutionInfo {
    model::InterchangeProjectUsage usage;
    std::optional<std::string> base_path;
};

// "IRI `{}`" with " ({constraint})" when there is one, or "`{publisher}/{name}` from `{path}`"
// with the path made absolute against the base path ("… (base path unknown)" without one).
std::string usage_fmt(const ResolutionInfo& info);

} // namespace bundra::solve
