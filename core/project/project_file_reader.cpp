/*
 * Reads a project file as text or as raw bytes through the link-following readers, bounded by the
 * write roots of the directory that holds the file.
 */
#include "core/project/project_file_reader.hpp"

#include "core/config/project_write_roots.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/read_through_links.hpp"

namespace bundra::project {

std::expected<std::string, platform::fs::FsIoError> read_project_file_text(std::string_view path,
                                                                           std::uint64_t max_bytes) {
    const std::string project_dir(platform::fs::parent(path).value_or(""));
    // The roots are handed over as a callable, to be worked out when asked for; it borrows
    // `project_dir`, which lives until this call returns.
    return platform::fs::fs_read_to_string_through_links(
        path, [&] { return config::project_write_roots(project_dir); }, max_bytes);
}

std::expected<std::string, platform::fs::FsIoError> read_project_file_bytes(std::string_view path,
                                                                            std::uint64_t max_bytes) {
    const std::string project_dir(platform::fs::parent(path).value_or(""));
    return platform::fs::fs_read_bytes_through_links(
        path, [&] { return config::project_write_roots(project_dir); }, max_bytes);
}

} // namespace bundra::project
