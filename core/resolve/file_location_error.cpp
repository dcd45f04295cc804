#include "core/resolve/file_location_error.hpp"

#include "platform/text/utf8.hpp"

#include <fmt/format.h>

namespace bundra::resolve {
namespace file_location_error_text {

using E = FileLocationError;

std::string text_of(const E::PathNotUtf8& e) {
    return fmt::format("failed to encode path `{}` in UTF-8", platform::text::to_utf8_lossy(e.path));
}
std::string text_of(const E::IriNotUrl& e) {
    return fmt::format("IRI `{}` is not a valid URL: {}", e.iri, e.error.message());
}
std::string text_of(const E::NoPathInUrl&) { return "failed to extract path from file URL"; }
std::string text_of(const E::Io& e) { return e.error.message(); }

} // namespace file_location_error_text

std::string FileLocationError::message() const {
    return std::visit([](const auto& v) { return file_location_error_text::text_of(v); }, variant());
}

// The file-system error stands in for this one; the URL parser's reason is already in the text.
const platform::Error* FileLocationError::source() const {
    if (const auto* io = std::get_if<Io>(&variant())) return io->error.source();
    return nullptr;
}

} // namespace bundra::resolve
