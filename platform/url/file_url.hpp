#pragma once

#include "platform/url/url.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace platform::url {

// `file:///…` from an absolute POSIX path: each component becomes one percent-encoded path
// segment (repeated `/` and `.` components dropped, a trailing `/` dropped). Nothing for a
// relative path or one with a `..` component, which a URL would resolve away.
std::optional<Url> url_from_file_path(std::string_view absolute_path);

// The local path of a `file:` URL: its percent-decoded path, as bytes that need not be UTF-8.
// Nothing when the URL is not a `file:` URL, names another host than the local one, or
// decodes to a path with a NUL byte, which no file can have.
std::optional<std::string> url_to_file_path(const Url& url);

} // namespace platform::url
