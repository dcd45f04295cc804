/*
 * Works out where a write to a path that may be a symbolic link would land, and words the refusal
 * when that place is out of bounds. A path that is no link comes back as given; a link is walked
 * text by text to its end, that end is made canonical even if it does not exist yet, and the
 * result is compared with the canonical roots. The refusals made here carry a text and no error
 * number, and telling them from the system's own denials rests on that.
 */
#include "platform/fs/link_target.hpp"

#include "platform/fs/path.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::fs {
namespace {

// Linux's own limit on links followed while resolving one path.
constexpr int kMaxLinkHops = 40;

bool is_symlink(const std::string& path) {
    struct stat st {};
    // A failed lstat counts as no link, so a missing name ends the chain and a dangling link
    // yields the target it names.
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::expected<std::string, IoError> read_link_text(const std::string& path) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length < 0) return std::unexpected(IoError::last_os_error());
    // readlink cuts a long text without an error, so a completely filled buffer may hold only part
    // of it and is treated as too long.
    if (static_cast<std::size_t>(length) == sizeof buffer) return std::unexpected(IoError::from_errno(ENAMETOOLONG));
    return std::string(buffer, static_cast<std::size_t>(length));
}

// The last path of the chain of links starting at `path`: the first that is no link (or does
// not exist). Each link text counts from the directory holding its link.
std::expected<std::string, IoError> end_of_link_chain(std::string path) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        if (!is_symlink(path)) return path;
        auto text = read_link_text(path);
        if (!text) return std::unexpected(std::move(text.error()));
        // With `/p/a/l` holding `../b/f` this gives `/p/a/../b/f`, the `..` being left for
        // realpath; an absolute text replaces the path entirely.
        path = join(parent(path).value_or(""), *text);
    }
    // A chain of exactly 40 links ends here; a 41st gives ELOOP.
    if (!is_symlink(path)) return path;
    return std::unexpected(IoError::from_errno(ELOOP));
}

std::expected<std::string, IoError> real_path(const std::string& path) {
    // realpath allocates the result when given no buffer, hence the free. An empty path stands for
    // the current directory, since the parent of a single relative name is empty.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.empty() ? "." : path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) return std::unexpected(IoError::last_os_error());
    return std::string(resolved.get());
}

// The canonical form of `path` whose last names may not exist yet: the canonical deepest
// existing ancestor with the missing names after it.
std::expected<std::string, IoError> canonical_location(const std::string& path) {
    auto real = real_path(path);
    // Only ENOENT makes the search climb to the parent; any other failure is returned as it is.
    if (real || real.error().raw_os_error() != ENOENT) return real;
    const auto name = file_name(path);
    const auto dir = parent(path);
    // A path ending in `..` has no file name, so `..` below a missing directory fails instead of
    // being worked out from the text.
    if (!name || !dir) return std::unexpected(IoError::from_errno(ENOENT));
    // With only `/p` existing, `/p/new/f` climbs twice, resolves `/p`, then gets `new` and `f` put
    // back in turn.
    auto base = canonical_location(std::string(*dir));
    if (!base) return base;
    return join(*base, *name);
}

bool lies_within(const std::string& location, std::span<const std::string> roots) {
    return std::ranges::any_of(roots, [&](const std::string& root) {
        // A root that cannot be resolved matches nothing, and an empty list of roots admits no
        // location.
        const auto canonical_root = real_path(root);
        return canonical_root && starts_with(location, *canonical_root);
    });
}

FsIoError write_failure(std::string_view path, IoError error) {
    return FsIoError(FsIoError::Kind::WriteFile, std::string(path), std::move(error));
}

} // namespace

std::expected<std::string, FsIoError> follow_links_within(std::string_view path,
                                                          std::span<const std::string> allowed_roots,
                                                          std::string_view scope) {
    std::string start(path);
    if (!is_symlink(start)) return start;
    auto end = end_of_link_chain(std::move(start));
    if (!end) return std::unexpected(write_failure(path, std::move(end.error())));
    auto location = canonical_location(*end);
    if (!location) return std::unexpected(write_failure(path, std::move(location.error())));
    if (!lies_within(*location, allowed_roots))
        return std::unexpected(write_failure(
            path, IoError::with_message(
                      ErrorKind::PermissionDenied,
                      fmt::format("`{}` is a symbolic link to `{}`, outside {}", path, *location, scope))));
    return std::move(*location);
}

std::string where_path_leads(std::string_view path) {
    auto location = canonical_location(std::string(path));
    // Falls back to the text as given, so a refusal can be worded even when the path cannot be
    // resolved.
    return location ? *location : std::string(path);
}

FsIoError escape_refusal(std::string_view path, std::string_view scope) {
    return write_failure(path, IoError::with_message(ErrorKind::PermissionDenied,
                                                     fmt::format("`{}` leads through a symbolic link to `{}`, outside {}",
                                                                 path, where_path_leads(path), scope)));
}

bool is_link_refusal(const FsIoError& error) {
    // The system's own denials carry their error number; the refusals here carry a text instead.
    return error.error().kind() == ErrorKind::PermissionDenied && !error.error().raw_os_error();
}

// The result keeps the PermissionDenied kind and is again built from a text, so is_link_refusal
// still recognises it after the hint is added.
FsIoError link_refusal_with_hint(const FsIoError& refused, FsIoError::Kind kind, std::string_view hint) {
    return FsIoError(kind, refused.path(),
                     IoError::with_message(ErrorKind::PermissionDenied,
                                           fmt::format("{}\n  hint: {}", refused.error().to_string(), hint)));
}

} // namespace platform::fs
