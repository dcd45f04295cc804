/*
 * Cuts user names and passwords out of URLs by searching the text, without parsing it, so
 * malformed URLs are handled too. One function treats its input as a single URL, the other scans
 * free text for each `://`.
 */
#include "platform/url/redact.hpp"

namespace platform::url {

std::string redact_url_userinfo(std::string_view text) {
    const std::size_t separator = text.find("://");
    std::size_t authority_start = separator == std::string_view::npos ? 0 : separator + 3;
    if (separator == std::string_view::npos && text.starts_with("//")) authority_start = 2;
    const std::size_t authority_end = std::min(text.find_first_of("/?#", authority_start), text.size());
    const std::string_view authority = text.substr(authority_start, authority_end - authority_start);
    const std::size_t at_sign = authority.rfind('@');
    if (at_sign == std::string_view::npos) return std::string(text);
    std::string out(text.substr(0, authority_start));
    out += "<redacted>@";
    out += text.substr(authority_start + at_sign + 1);
    return out;
}

std::string redact_userinfo_in_text(std::string_view text) {
    std::string out;
    std::size_t done = 0;
    for (std::size_t at = text.find("://"); at != std::string_view::npos; at = text.find("://", at + 3)) {
        const std::size_t start = at + 3;
        const std::size_t end = std::min(text.find_first_of("/?#'\" \t\r\n", start), text.size());
        const std::size_t at_sign = text.substr(start, end - start).rfind('@');
        if (at_sign == std::string_view::npos) continue;
        out += text.substr(done, start - done);
        out += "<redacted>";
        // `done` rests on the `@`, so the next copy starts with it.
        done = start + at_sign;
    }
    out += text.substr(done);
    return out;
}

} // namespace platform::url
