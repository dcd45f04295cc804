#pragma once

#include "core/env/env_metadata_read_error.hpp"
#include "platform/error/error.hpp"

namespace bundra::cli {

// The failure to open the project's environment as the run reports it: its chain as it is, with
// one hint line on how out (`env::env_trouble_hint`) after its last cause where there is one.
platform::ErrorPtr env_trouble_error(env::EnvMetadataReadError error);

} // namespace bundra::cli
