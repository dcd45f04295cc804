/*
 * Opens a checkout file in two stages: the path's text is checked against the root first, then the
 * file is opened beneath that root, where links met on the way can still cause a refusal. Both
 * refusals come out as path errors, other open failures as Io.
 */
#include "core/project/checkout_path.hpp"

#include "core/model/local_src_absolute_path.hpp"

#include "platform/fs/open_beneath.hpp"

namespace bundra::project {

namespace {

ProjectError unsafe(std::string_view relative) {
    return ProjectError::Path{model::ProjectPathError(
        model::ProjectPathError::UnsafePath{std::string(relative), model::UnsafePathReason::EscapesOriginal})};
}

} // namespace

std::expected<platform::fs::File, ProjectError> open_checkout_file(const std::string& root, std::string_view relative) {
    if (auto path = model::local_src_absolute_path(root, relative); !path)
        return std::unexpected(ProjectError::Path{std::move(path.error())});
    auto file = platform::fs::fs_open_file_beneath(root, relative);
    if (file) return std::move(*file);
    // An escape found only while opening is reported as an unsafe path, so callers can tell it
    // from an ordinary I/O failure.
    if (platform::fs::is_escape_refusal(file.error())) return std::unexpected(unsafe(relative));
    return std::unexpected(ProjectError::Io{std::move(file.error())});
}

} // namespace bundra::project
