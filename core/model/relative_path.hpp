#pragma once

#include "platform/error/error.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace bundra::model {

// What a project-relative path may hold besides plain components.
struct RelativePathCheckMode {
    // `.` and `..` components.
    bool allow_relative_components = false;
    // The path `.` alone and one trailing `/`.
    bool allow_directory = false;
};

// Why a path is not a project-relative path with `/` separators. Holds a copy of the whole text.
class RelativePathError final : public platform::Error {
public:
    enum class Kind {
        Absolute,
        ContainsBackslash,
        ContainsDoubleSlash,
        ContainsCurrent,
        ContainsParent,
        ContainsNull,
        DirectoryPath,
    };

    RelativePathError(Kind kind, std::string path) : kind_(kind), path_(std::move(path)) {}

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    std::string message() const override;

private:
    Kind kind_;
    std::string path_;
};

// Checks a path of `.meta.json`, a usage, a lockfile or the publish checks without touching
// the file system. On success returns the text given, unchanged (an accepted trailing `/`
// included); the first fault decides the error.
std::expected<std::string_view, RelativePathError> check_unix_relative_path(std::string_view path,
                                                                            RelativePathCheckMode mode);

} // namespace bundra::model
