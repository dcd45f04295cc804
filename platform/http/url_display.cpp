/*
 * Masks a URL's userinfo in a copy; text without `://`, or without an `@` in its authority, comes
 * back unchanged.
 */
#include "platform/http/url_display.hpp"

namespace platform::http {

std::string redact_url_userinfo(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return std::string(url);
    const std::size_t authority = scheme_end + 3;
    const std::size_t authority_end = std::min(url.find_first_of("/?#", authority), url.size());
    const std::size_t at = url.substr(authority, authority_end - authority).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, authority)) + "***@" + std::string(url.substr(authority + at + 1));
}

} // namespace platform::http
