#pragma once

#include "core/model/project_usage.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace bundra::operations {

// How messages name a usage's form: "resource", "directory", "KPAR path" or "unrecognized".
std::string_view usage_kind_name(const model::InterchangeProjectUsageRaw& usage);

// The identifier of the project a usage names: a resource's text as written, or the identifier
// that a path usage's publisher and name make when neither is empty; nothing otherwise.
std::optional<std::string> usage_identifier_iri(const model::InterchangeProjectUsageRaw& usage);

} // namespace bundra::operations
