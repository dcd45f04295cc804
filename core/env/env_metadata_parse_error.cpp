/*
 * Gives each way `env.toml` text can fail to read one message and, where there is one, a cause.
 * The message is picked by overload on the stored alternative, so an alternative added without its
 * own `text_of` does not compile.
 */
#include "core/env/env_metadata_parse_error.hpp"

#include <fmt/format.h>

namespace bundra::env {
namespace env_metadata_parse_error_text {

using E = EnvMetadataParseError;

std::string text_of(const E::Toml&) { return "failed to parse env metadata file"; }
std::string text_of(const E::UnsupportedVersion& e) {
    return fmt::format("env metadata version `{}` is not supported", e.version);
}
std::string text_of(const E::NonNormalizedProjectPath& e) {
    return fmt::format("non-editable project has path `{}` that contains references to parent or current directory",
                       e.path);
}
std::string text_of(const E::AbsoluteProjectPath& e) {
    return fmt::format("non-editable project has path `{}` that is absolute", e.path);
}

} // namespace env_metadata_parse_error_text

std::string EnvMetadataParseError::message() const {
    return visit([](const auto& v) { return env_metadata_parse_error_text::text_of(v); });
}

const platform::Error* EnvMetadataParseError::source() const {
    // Only `Toml` wraps another error; the rest give null. The pointer leads into the stored
    // variant.
    const auto* toml = std::get_if<Toml>(&variant());
    return toml ? &toml->error : nullptr;
}

} // namespace bundra::env
