#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

// One component of a `/`-separated path. Inner `.` components are dropped, a leading `.` is
// kept, `..` is kept as it is, and repeated or trailing separators are ignored.
struct Component {
    enum class Kind { RootDir, CurDir, ParentDir, Normal }; // also the order of kinds
    Kind kind;
    std::string_view text; // "/" , ".", ".." or the name

    bool operator==(const Component& other) const = default;
};

std::vector<Component> components(std::string_view path);

bool is_absolute(std::string_view path);
// `base` then `tail`; an absolute `tail` replaces `base`.
std::string join(std::string_view base, std::string_view tail);
// The path without its last component; empty for a one-component relative path, nothing
// for the root or an empty path.
std::optional<std::string_view> parent(std::string_view path);
// The last component when it is a name.
std::optional<std::string_view> file_name(std::string_view path);
std::optional<std::string_view> extension(std::string_view path);
std::optional<std::string_view> file_stem(std::string_view path);

// Comparison by components; names compare as unsigned bytes.
std::strong_ordering compare_paths(std::string_view a, std::string_view b);
bool paths_equal(std::string_view a, std::string_view b);
bool starts_with(std::string_view path, std::string_view base);
// The rest of `path` below `base`, joined with `/`; nothing when `base` is no prefix.
std::optional<std::string> strip_prefix(std::string_view path, std::string_view base);

} // namespace platform::fs
