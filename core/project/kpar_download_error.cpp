/*
 * Turns a download failure into its message and its underlying cause. `message` picks the
 * `text_of` overload for the alternative held, so a new alternative without an overload does not
 * compile.
 */
#include "core/project/kpar_download_error.hpp"

#include "core/project/http_error_debug.hpp"
#include "core/project/project_error_texts.hpp"

#include "platform/http/status_text.hpp"

#include <fmt/format.h>

namespace bundra::project {
namespace kpar_download_error_text {

using E = KparDownloadError;

std::string text_of(const E::BadHttpStatus& e) {
    return fmt::format("HTTP request to `{}` returned status {}", e.url, platform::http::status_text(e.status));
}
std::string text_of(const E::ParseUrl& e) {
    return fmt::format("failed to parse URL `{}`: {}", e.text, e.error->message());
}
std::string text_of(const E::HttpBody& e) { return http_request_failure_text(e.error); }
std::string text_of(const E::HttpRequest& e) { return http_request_failure_text(e.error); }
std::string text_of(const E::KPar& e) { return e.error.message(); }
std::string text_of(const E::Io& e) { return e.error.message(); }
std::string text_of(const E::DigestMismatch& e) { return texts::kpar_digest_mismatch(e.url, e.expected, e.computed); }
// `actual` may be the count at which the transfer stopped: with 100 bytes expected, no announced
// length and 64-byte chunks, it reads 128 however long the body is.
std::string text_of(const E::SizeMismatch& e) { return texts::kpar_size_mismatch(e.url, e.expected, e.actual); }
std::string text_of(const E::EmptyKpar& e) { return texts::empty_kpar(e.url); }
std::string text_of(const E::TooLarge& e) {
    return fmt::format("archive at `{}` is larger than the limit of {} bytes", e.url, e.limit);
}

} // namespace kpar_download_error_text

std::string KparDownloadError::message() const {
    return std::visit([](const auto& v) { return kpar_download_error_text::text_of(v); }, variant());
}

const platform::Error* KparDownloadError::source() const {
    // The pointers returned here lead into this error's own variant and must not outlive it.
    if (const auto* body = std::get_if<HttpBody>(&variant())) return &body->error;
    if (const auto* request = std::get_if<HttpRequest>(&variant())) return &request->error;
    // Skips one level: the message is already that of the `LocalKparError`, so returning it as the
    // cause would repeat its text.
    if (const auto* kpar = std::get_if<KPar>(&variant())) return kpar->error.source();
    return nullptr;
}

} // namespace bundra::project
