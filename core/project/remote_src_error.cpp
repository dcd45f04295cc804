#include "core/project/remote_src_error.hpp"

#include "core/project/http_error_debug.hpp"
#include "core/project/project_error_texts.hpp"

#include "platform/http/status_text.hpp"

#include <fmt/format.h>

namespace bundra::project {
namespace {

using E = RemoteSrcError;

std::string text_of(const E::HttpRequest& e) { return http_request_failure_text(e.error); }
std::string text_of(const E::HttpBody& e) { return http_request_failure_text(e.error); }
std::string text_of(const E::Deserialize& e) {
    return fmt::format("HTTP request to\n  `{}`\n  returned malformed data: {}", e.url, e.error.message());
}
std::string text_of(const E::BadStatus& e) {
    return fmt::format("HTTP request to `{}` returned unexpected status code {}", e.url,
                       platform::http::status_text(e.status));
}
std::string text_of(const E::MissingInfoMeta&) { return std::string(texts::missing_info_meta); }
std::string text_of(const E::Io& e) { return e.error.message(); }
std::string text_of(const E::PathOutsideBase& e) {
    return fmt::format("path `{}` resolves outside the project's base URL `{}`", e.path, e.base);
}
std::string text_of(const E::InvalidUrl&) { return "internal URL error"; }

} // namespace

std::string RemoteSrcError::message() const {
    return std::visit([](const auto& v) { return text_of(v); }, variant_);
}

} // namespace bundra::project
