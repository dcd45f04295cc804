#pragma once

#include "core/model/project_metadata.hpp"
#include "core/model/validation_error.hpp"
#include "platform/time/instant.hpp"

#include <expected>

namespace bundra::model {

// The metadata of a project that has none yet: an empty index, created at `now`, nothing else.
InterchangeProjectMetadataRaw new_project_metadata(platform::time::Instant now = platform::time::Instant::now());

// Checks every path, checksum and the metamodel and creation time; the first fault wins. An
// unknown metamodel is only warned about.
std::expected<InterchangeProjectMetadata, InterchangeProjectValidationError>
validate_project_metadata(const InterchangeProjectMetadataRaw& metadata);

// The time comes back in UTC with whole seconds; algorithms by their `.meta.json` names.
InterchangeProjectMetadataRaw project_metadata_to_raw(InterchangeProjectMetadata metadata);

} // namespace bundra::model
