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

// Where `path` leads on disk, for a refusal's text: its canonical form, names that do not exist
// yet kept as given.
std::string where_path_leads(std::string_view path);

// The refusal of a write to `path` that would leave `scope` (what the roots are to the user),
// saying where the path leads. `WriteFile` naming `path`.
FsIoError escape_refusal(std::string_view path, std::string_view scope);

// Whether `error` is such a refusal of a link leading outside the roots (a write's, or a read's
// made from one), not a permission the system denied.
bool is_link_refusal(const FsIoError& error);

// The escape refusal `refused` as a `kind` failure of the same path (a read is not called a
// write), its text followed by the line "hint: {hint}": how the user gets out of it.
FsIoError link_refusal_with_hint(const FsIoError& refused, FsIoError::Kind kind, std::string_view hint);

} // namespace platform::fs
