/*
 * Words a failure to open an environment and hands out the error beneath it, both by overload on
 * the stored alternative.
 */
#include "core/env/env_metadata_read_error.hpp"

#include <fmt/format.h>

namespace bundra::env {
namespace env_metadata_read_error_text {

using E = EnvMetadataReadError;

std::string text_of(const E::Io&) { return "failed to read environment metadata"; }
std::string text_of(const E::Parse& e) {
    return fmt::format("failed to parse environment metadata loaded from `{}`", e.path);
}

// Both overloads return the base pointer, since the visit needs one return type for `Io` and
// `Parse`; neither gives null.
const platform::Error* cause_of(const E::Io& e) { return &e.error; }
const platform::Error* cause_of(const E::Parse& e) { return &e.error; }

} // namespace env_metadata_read_error_text

std::string EnvMetadataReadError::message() const {
    return visit([](const auto& v) { return env_metadata_read_error_text::text_of(v); });
}

const platform::Error* EnvMetadataReadError::source() const {
    return visit([](const auto& v) { return env_metadata_read_error_text::cause_of(v); });
}

} // namespace bundra::env
