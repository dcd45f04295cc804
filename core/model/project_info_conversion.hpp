#pragma once

#include "core/model/project_info.hpp"
#include "core/model/validation_error.hpp"

#include <expected>

namespace bundra::model {

// Checks the usages in order, then parses the version and the website; the first fault wins.
std::expected<InterchangeProjectInfo, InterchangeProjectValidationError>
project_info_from_raw(const InterchangeProjectInfoRaw& info);

} // namespace bundra::model
