/*
 * Checks, on the text alone, that a path is relative and separated by `/`.
 * `check_unix_relative_path` lets `.` through where directories are allowed and hands the rest to
 * `find_fault`, which looks for absolute forms, then forbidden bytes, then a trailing `/`, and
 * leaves the remainder to `check_components`. The order of these tests decides which fault is
 * reported when a path has several.
 */
#include "core/model/relative_path.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/text/debug_quote.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace {

using RelativeKind = RelativePathError::Kind;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_separator(char c) { return c == '/' || c == '\\'; }

// Absolute when read as a Windows path: a drive letter with a root separator (`C:/`, `C:\`),
// or a UNC, device or verbatim prefix (`\\server\share`, `\\.\name`, `\\?\…`), which always
// carry a root. `C:x` is drive-relative and not absolute.
bool is_windows_absolute(std::string_view path) {
    if (path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && is_separator(path[2])) return true;
    return path.starts_with("\\\\");
}

std::expected<void, RelativeKind> check_components(std::string_view path, RelativePathCheckMode mode) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('/', start);
        // At the last component `end` is `npos`, and `substr` clamps the huge count to the rest of
        // the text.
        const std::string_view component = path.substr(start, end - start);
        if (component.empty()) return std::unexpected(RelativeKind::ContainsDoubleSlash);
        if (!mode.allow_relative_components && component == "..") return std::unexpected(RelativeKind::ContainsParent);
        if (!mode.allow_relative_components && component == ".") return std::unexpected(RelativeKind::ContainsCurrent);
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
}

std::expected<void, RelativeKind> find_fault(std::string_view path, RelativePathCheckMode mode) {
    // Comes before the backslash test so that `C:\x` and `\\server\share` are reported as
    // absolute.
    if (is_windows_absolute(path)) return std::unexpected(RelativeKind::Absolute);
    // `front` and `back` must not be called on an empty view; its single empty component is
    // reported as `ContainsDoubleSlash`.
    if (path.empty()) return check_components(path, mode);
    if (path.front() == '/') return std::unexpected(RelativeKind::Absolute);
    // The explicit length keeps the leading NUL in the search set; without it the literal would
    // end there and be empty.
    const std::size_t bad = path.find_first_of(std::string_view("\0\\", 2));
    if (bad != std::string_view::npos)
        return std::unexpected(path[bad] == '\0' ? RelativeKind::ContainsNull : RelativeKind::ContainsBackslash);
    if (path.back() == '/') {
        if (!mode.allow_directory) return std::unexpected(RelativeKind::DirectoryPath);
        // Only one `/` is dropped: `a/` is checked as `a`, but `a//` leaves `a/`, whose last
        // component is empty and refused.
        path.remove_suffix(1);
    }
    return check_components(path, mode);
}

} // namespace

std::string RelativePathError::message() const {
    switch (kind_) {
    case RelativeKind::Absolute: return fmt::format("path `{}` is absolute", path_);
    case RelativeKind::ContainsBackslash:
        return fmt::format("path `{}` contains a backslash `\\`;\nbackslash is not allowed in paths to preserve "
                           "consistent\ninterpretation across different operating systems;\nbackslash could be "
                           "present because the path is Windows path",
                           path_);
    case RelativeKind::ContainsDoubleSlash:
        return fmt::format("path `{}` contains two consecutive\ndirectory separators `/`, which is forbidden", path_);
    case RelativeKind::ContainsCurrent:
        return fmt::format("path `{}` contains a forbidden relative component `.`", path_);
    case RelativeKind::ContainsParent:
        return fmt::format("path `{}` contains a forbidden relative component `..`", path_);
    case RelativeKind::ContainsNull:
        // Goes through `debug_quote`, unlike the other messages, because this path holds a NUL
        // byte.
        return fmt::format("path `{}` contains a NULL character", platform::text::debug_quote(path_));
    case RelativeKind::DirectoryPath:
        return fmt::format("path `{}` is a directory path\n(ends with a separator `/`), but a file path was expected",
                           path_);
    }
    platform::unreachable("relative path error kind");
}

std::expected<std::string_view, RelativePathError> check_unix_relative_path(std::string_view path,
                                                                            RelativePathCheckMode mode) {
    // Needed before the component check, which refuses `.` unless relative components are allowed.
    // `./` does not match here and is judged as the component `.`.
    if (mode.allow_directory && path == ".") return path;
    // `fault` is an `expected` whose error is the fault, so `!fault` means that one was found.
    if (auto fault = find_fault(path, mode); !fault)
        return std::unexpected(RelativePathError(fault.error(), std::string(path)));
    return path;
}

} // namespace bundra::model
