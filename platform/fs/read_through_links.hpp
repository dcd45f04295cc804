#pragma once

#include "platform/fs/file.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/fs/link_roots.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

// Opens `target`, a file the program reads by itself from a project, resolved as a write of it is
// (`fs_hold_write_target`): the directory holding it as given, the file's own links only while
// they lead into one of the roots `roots_of` answers. A link leading elsewhere is refused with
// the write's text (`… is a symbolic link to …, outside {scope}`), before anything of that file
// is read. Only a regular file is opened: a directory, a device, a pipe or a loop of links is
// refused without waiting on it. A target that does not exist, or a link within the roots that
// dangles, fails with `NotFound`. Failures are `OpenFile` naming `target`.
std::expected<File, FsIoError> fs_open_file_through_links(std::string_view target, const LinkRootsOf& roots_of,
                                                          std::string_view scope = "the project");

// The whole of that file, whatever its bytes; more than `max_bytes` fails with `InvalidData`.
// Failures are `ReadFile` naming `target`.
std::expected<std::string, FsIoError> fs_read_bytes_through_links(std::string_view target, const LinkRootsOf& roots_of,
                                                                  std::uint64_t max_bytes = UINT64_MAX,
                                                                  std::string_view scope = "the project");

// The failure of a read whose bytes were not valid UTF-8, as `fs_read_to_string_through_links` gives it.
FsIoError not_utf8_read_error(std::string_view target);

// The whole text of that file as valid UTF-8; more than `max_bytes` fails with `InvalidData`.
// Failures are `ReadFile` naming `target`, as `fs_read_to_string`'s.
std::expected<std::string, FsIoError> fs_read_to_string_through_links(std::string_view target,
                                                                      const LinkRootsOf& roots_of,
                                                                      std::uint64_t max_bytes = UINT64_MAX,
                                                                      std::string_view scope = "the project");

// Whether `path` is a regular file or a symbolic link that leads somewhere, whatever it leads to:
// a name that a reader would read through its links, so that one planted towards a directory, a
// device or a loop is refused there rather than passed over. False when nothing is there (a
// dangling link included).
std::expected<bool, FsIoError> fs_is_file_or_link(std::string_view path);

} // namespace platform::fs
