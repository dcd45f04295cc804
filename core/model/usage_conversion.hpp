#pragma once

#include "core/model/project_usage.hpp"
#include "core/model/validation_error.hpp"

#include <expected>

namespace bundra::model {

// Checks a raw usage: a resource must be a well-formed IRI (a `pkg:bundra/` one canonical) with
// an optional SemVer requirement; a path must be relative. An `Unknown` usage is refused.
std::expected<InterchangeProjectUsage, InterchangeProjectValidationError>
usage_from_raw(const InterchangeProjectUsageRaw& usage);

// A requirement comes back in its canonical text (`1.2` as `^1.2`).
InterchangeProjectUsageRaw usage_to_raw(InterchangeProjectUsage usage);

} // namespace bundra::model
