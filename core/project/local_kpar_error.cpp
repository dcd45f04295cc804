/*
 * Turns an archive failure into its message and, where there is one, its underlying cause.
 * message() visits the held variant and overload resolution picks the matching text_of, so a
 * variant added to the list needs an overload here before this compiles.
 */
#include "core/project/local_kpar_error.hpp"

#include "core/project/project_error_texts.hpp"

#include <fmt/format.h>

namespace bundra::project {
namespace local_kpar_error_text {

using E = LocalKparError;

std::string text_of(const E::Zip& e) { return e.error.message(); }
std::string text_of(const E::NotFound& e) { return fmt::format("path `{}` not found", e.path); }
// For `.meta.json` the text reads "project deserialization error: failed to deserialize
// `.meta.json`: " followed by the decoder's message.
std::string text_of(const E::Deserialize& e) {
    return fmt::format("project deserialization error: failed to deserialize `{}`: {}", e.file, e.error.message());
}
std::string text_of(const E::Io& e) { return e.error.message(); }
std::string text_of(const E::ImpossibleRelativePath& e) { return texts::impossible_relative_path(e.reason->message()); }
std::string text_of(const E::DigestMismatch& e) { return texts::kpar_digest_mismatch(e.path, e.expected, e.actual); }
std::string text_of(const E::SizeMismatch& e) { return texts::kpar_size_mismatch(e.path, e.expected, e.actual); }
std::string text_of(const E::EmptyKpar& e) { return texts::empty_kpar(e.path); }
std::string text_of(const E::PublisherMismatch& e) { return texts::publisher_mismatch(e.expected, e.actual); }
std::string text_of(const E::NameMismatch& e) { return texts::name_mismatch(e.expected, e.actual); }
std::string text_of(const E::MissingInfo&) { return std::string(texts::missing_info); }
std::string text_of(const E::Path& e) { return e.error.message(); }

} // namespace local_kpar_error_text

std::string LocalKparError::message() const {
    return std::visit([](const auto& v) { return local_kpar_error_text::text_of(v); }, variant());
}

const platform::Error* LocalKparError::source() const {
    // The pointer is borrowed from the held variant. Io, Zip and the other variants with a nested
    // error give nullptr, as their message already includes that error's text.
    if (const auto* relative = std::get_if<ImpossibleRelativePath>(&variant())) return relative->reason.get();
    return nullptr;
}

} // namespace bundra::project
