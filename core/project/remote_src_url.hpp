#pragma once

#include "core/project/remote_src_error.hpp"

#include "platform/url/url.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::project {

// The URL of a project file: `path` resolved against `base` as a link would be. A path that
// would leave the base's directory (another host or scheme, an absolute path, `..` above the
// base, in any spelling the URL parser accepts) is refused before anything is sent.
std::expected<std::string, RemoteSrcError> remote_src_file_url(const platform::url::Url& base, std::string_view path);

} // namespace bundra::project
