#pragma once

#include "platform/fs/fs_io_error.hpp"

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace platform::fs {

// The file that writing `path` reaches, for a writer that keeps symbolic links: `path` itself
// when it is no link, else the canonical end of its chain of links (a dangling one included),
// so that a rename over the result replaces the link's target and never the link. A link may
// lead only into one of `allowed_roots`: a chain ending anywhere else is refused as `WriteFile`
// naming `path`, where it leads and `scope` (what the roots are to the user), a chain that loops
// with ELOOP.
std::expected<std::string, FsIoError> follow_links_within(std::string_view path,
                                                          std::span<const std::string> allowed_roots,
                                                          std::string_view scope = "the project");

} // namespace platform::fs
