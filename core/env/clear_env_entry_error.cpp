/*
 * Builds the text and the cause of a refusal to empty an entry's directory; each alternative of
 * the variant needs its own `text_of` overload for `message` to compile.
 */
#include "core/env/clear_env_entry_error.hpp"

#include <fmt/format.h>

namespace bundra::env {
namespace clear_env_entry_error_text {

using E = ClearEnvEntryError;

std::string text_of(const E::Path& e) { return fmt::format("path error: {}", e.error.message()); }
std::string text_of(const E::NotAnEntryDir& e) {
    return fmt::format("refusing to clear `{}`: it is the environment directory or its `lib` directory", e.path);
}

} // namespace clear_env_entry_error_text

std::string ClearEnvEntryError::message() const {
    return visit([](const auto& v) { return clear_env_entry_error_text::text_of(v); });
}

// Points into this error's own variant, so it must not outlive the error; null for
// `NotAnEntryDir`.
const platform::Error* ClearEnvEntryError::source() const {
    const auto* path = std::get_if<Path>(&variant());
    return path ? &path->error : nullptr;
}

} // namespace bundra::env
