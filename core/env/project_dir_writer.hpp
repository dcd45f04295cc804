#pragma once

#include "core/project/project_error.hpp"
#include "platform/fs/file.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace bundra::env {

// Creates a project's files below one directory, held open from the first file on: each
// directory below it is made once, and each file is opened relative to the held descriptor,
// never through a symbolic link in its last name. Paths are project-relative and `/`-separated;
// an absolute one, or one that climbs above the directory, is refused before anything is made.
class ProjectDirWriter {
public:
    explicit ProjectDirWriter(std::string dir) : dir_(std::move(dir)) {}

    // The file of `path`, created or emptied, with its host path for messages.
    std::expected<std::pair<platform::fs::File, std::string>, project::ProjectError> create(std::string_view path);

    // A file's place made ready: its path checked and every directory above it made.
    struct Prepared {
        std::string relative; // below the directory
        std::string host_path;
    };
    std::expected<Prepared, project::ProjectError> prepare(std::string_view path);
    // The prepared file, created or emptied. Changes nothing of the writer, so threads may open
    // their prepared files at once.
    std::expected<platform::fs::File, project::ProjectError> open_prepared(const Prepared& file) const;
    // A new file without a name in the prepared file's directory, to be written and then named
    // with `name_unnamed`. Its inode is made without holding the directory's lock, so threads
    // filling one directory wait on each other only while the names go in. Nothing where the file
    // system makes no such files; the caller then opens the prepared file by name.
    std::optional<platform::fs::File> open_unnamed(const Prepared& file) const;
    // Gives `unnamed` the prepared file's name. False where the name is taken or the system cannot
    // link the file (no `/proc`); the caller then writes the file by name.
    bool name_unnamed(const platform::fs::File& unnamed, const Prepared& file) const;

private:
    std::expected<void, project::ProjectError> make_parents(std::string_view relative, const std::string& host_path);

    std::string dir_;
    platform::fs::File held_;
    std::unordered_set<std::string> made_; // directories below `dir_` known to exist
};

} // namespace bundra::env
