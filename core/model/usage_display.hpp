#pragma once

#include "core/model/project_usage.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace bundra::model {

// "IRI `{}` ({constraint})", "`{publisher}/{name}` from `{dir}`", "… in `{kpar_path}`" or
// "unrecognized usage with {keys}".
std::string display_usage(const InterchangeProjectUsageRaw& usage);

// As above with the canonical requirement; a path form shows its path joined onto `base` and
// made absolute, or the path as written and "(base path unknown)" without a base.
std::string display_usage(const InterchangeProjectUsage& usage, std::optional<std::string_view> base);

// "unrecognized usage with {keys}" for resolvers that report such a usage.
std::string usage_error_fmt(const platform::json::Object& object);

} // namespace bundra::model
