#pragma once

#include "core/env/env_metadata_read_error.hpp"
#include "platform/error/error.hpp"

namespace bundra::cli {

// The failure to open the project's environment as a command that uses it reports it: an
// `env.toml` that does not read as a manifest gets a hint line after its last cause, as the
// other troubles of the environment carry one.
platform::ErrorPtr env_trouble_error(env::EnvMetadataReadError error);

} // namespace bundra::cli
