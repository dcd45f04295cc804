/*
 * Converts between absolute POSIX paths and `file:` URLs. One way, the path is split at `/`, its
 * components are percent-encoded into a URL text and `Url::parse` has the last word on it. The
 * other way, the decoded segments are joined with `/` again.
 */
#include "platform/url/file_url.hpp"

#include "platform/url/percent_encoding.hpp"

namespace platform::url {

std::optional<Url> url_from_file_path(std::string_view absolute_path) {
    if (!absolute_path.starts_with('/')) return std::nullopt;
    std::string text = "file://";
    std::size_t start = 1;
    bool any_component = false;
    // `start` equals the size for `/` alone and after a trailing `/`; the component is then empty
    // and dropped.
    while (start <= absolute_path.size()) {
        const std::size_t end = std::min(absolute_path.find('/', start), absolute_path.size());
        const std::string_view component = absolute_path.substr(start, end - start);
        // A URL resolves `..` (escaped or not), so such a path has no faithful file URL.
        if (component == "..") return std::nullopt;
        if (!component.empty() && component != ".") {
            text += '/';
            percent_encode_append(text, component, EncodeSet::SpecialPathSegment);
            any_component = true;
        }
        start = end + 1;
    }
    if (!any_component) text += '/';
    auto url = Url::parse(text);
    if (!url) return std::nullopt;
    return std::move(*url);
}

std::optional<std::string> url_to_file_path(const Url& url) {
    if (url.scheme() != "file" || url.has_opaque_path()) return std::nullopt;
    if (url.host_str() && !url.host_str()->empty()) return std::nullopt;
    std::string path;
    for (const std::string& segment : url.path_segments()) {
        path += '/';
        path += percent_decode(segment);
    }
    if (path.empty()) path.push_back('/');
    // Tested after decoding, since an escape such as `%00` becomes a NUL byte only there.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

} // namespace platform::url
