/*
 * Builds the message of each way a read of a remote source project can fail. `message()` visits
 * the stored alternative and overload resolution picks the matching `text_of`. The overloads that
 * format a URL themselves pass it through `shown` first, and a new one must do the same to keep
 * passwords out of messages.
 */
#include "core/project/remote_src_error.hpp"

#include "core/project/http_error_debug.hpp"
#include "core/project/project_error_texts.hpp"

#include "platform/http/status_text.hpp"
#include "platform/url/redact.hpp"

#include <fmt/format.h>

namespace bundra::project {
namespace remote_src_error_text {

using E = RemoteSrcError;

// A usage URL may carry a password in its user information; messages never show it.
std::string shown(std::string_view url) { return platform::url::redact_url_userinfo(url); }

std::string text_of(const E::HttpRequest& e) { return http_request_failure_text(e.error); }
std::string text_of(const E::HttpBody& e) { return http_request_failure_text(e.error); }
std::string text_of(const E::Deserialize& e) {
    return fmt::format("HTTP request to\n  `{}`\n  returned malformed data: {}", shown(e.url), e.error.message());
}
std::string text_of(const E::BadStatus& e) {
    return fmt::format("HTTP request to `{}` returned unexpected status code {}", shown(e.url),
                       platform::http::status_text(e.status));
}
std::string text_of(const E::MissingInfoMeta&) { return std::string(texts::missing_info_meta); }
std::string text_of(const E::Io& e) { return e.error.message(); }
// Only the base goes through `shown`; `path` is printed as it was stored.
std::string text_of(const E::PathOutsideBase& e) {
    return fmt::format("path `{}` resolves outside the project's base URL `{}`", e.path, shown(e.base));
}
std::string text_of(const E::InvalidUrl&) { return "internal URL error"; }

} // namespace remote_src_error_text

std::string RemoteSrcError::message() const {
    // The qualified call finds only overloads declared above this point, so a new alternative
    // needs its `text_of` there.
    return std::visit([](const auto& v) { return remote_src_error_text::text_of(v); }, variant());
}

} // namespace bundra::project
