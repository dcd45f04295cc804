/*
 * Turns each variant of the in-memory project's error into its message, through one `text_of`
 * overload per variant.
 */
#include "core/project/memory_project_error.hpp"

#include "core/project/project_error_texts.hpp"

#include <fmt/format.h>

namespace bundra::project {
namespace memory_project_error_text {

using E = MemoryProjectError;

std::string text_of(const E::AlreadyExists& e) { return e.message; }
std::string text_of(const E::FileNotFound& e) { return fmt::format("project read error: file `{}` not found", e.path); }
std::string text_of(const E::IoRead& e) { return fmt::format("failed to read from reader: {}", e.error.to_string()); }
std::string text_of(const E::MissingInfoMeta&) { return std::string(texts::missing_info_meta); }

} // namespace memory_project_error_text

std::string MemoryProjectError::message() const {
    // The visitor picks the overload by the variant's type, so a variant added without its own
    // `text_of` fails to compile.
    return std::visit([](const auto& v) { return memory_project_error_text::text_of(v); }, variant());
}

} // namespace bundra::project
