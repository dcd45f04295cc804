/*
 * Reads and writes the lockfile of a project root. Reading tries the program's own layout first,
 * then hands the text and that result to `parse_lockfile`, and sorts failures into absent,
 * unreadable and invalid. Writing renders the whole lock before it touches the file.
 */
#include "core/lock/lockfile_io.hpp"

#include "core/config/project_write_roots.hpp"
#include "core/lock/generated_lockfile.hpp"
#include "core/lock/lockfile_reader.hpp"
#include "core/project/project_file_reader.hpp"
#include "platform/fs/atomic_write.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/read_through_links.hpp"
#include "platform/text/utf8.hpp"

#include <optional>

namespace bundra::lock {

std::string lockfile_path(std::string_view project_root) {
    return platform::fs::join(project_root, "bundra-lock.toml");
}

std::expected<Lock, LockfileReadError> read_lockfile(std::string_view project_root) {
    std::string path = lockfile_path(project_root);
    // The writer's layout is read byte by byte and holds only valid UTF-8 when it is read; any
    // other text is checked whole before it is read.
    auto text = project::read_project_file_bytes(path);
    std::optional<Lock> generated;
    // An empty result is not yet a failure: it sends the text to the UTF-8 check and then to the
    // full TOML reader.
    if (text) generated = read_generated_lockfile(*text);
    // Bad UTF-8 replaces the text with an error, so the block below reports it together with
    // failed reads.
    if (text && !generated && !platform::text::is_valid_utf8(*text))
        text = std::unexpected(platform::fs::not_utf8_read_error(path));
    if (!text) {
        if (text.error().error().kind() == platform::ErrorKind::NotFound)
            return std::unexpected(LockfileReadError(LockfileReadError::Absent{std::move(path), std::move(text.error())}));
        return std::unexpected(
            LockfileReadError(LockfileReadError::Unreadable{std::move(path), std::move(text.error())}));
    }
    // Passing `generated` on, even when empty, spares a second attempt at the generated layout,
    // which the overload taking only the text would make.
    auto lock = parse_lockfile(std::move(*text), std::move(generated));
    if (!lock) return std::unexpected(LockfileReadError(LockfileReadError::Invalid{std::move(path), std::move(lock.error())}));
    return std::move(*lock);
}

std::expected<std::string, LockfileWriteError> write_lockfile(std::string_view project_root, const Lock& lock) {
    auto text = lock_to_toml(lock);
    // Returning here, before the write begins, is what keeps the old file when the lock is
    // refused.
    if (!text) return std::unexpected(LockfileWriteError(std::move(text.error())));
    if (auto written = platform::fs::fs_write_atomic_through_links(lockfile_path(project_root), *text,
                                                                   config::project_write_roots(project_root));
        !written)
        return std::unexpected(LockfileWriteError(std::move(written.error())));
    return std::move(*text);
}

} // namespace bundra::lock
