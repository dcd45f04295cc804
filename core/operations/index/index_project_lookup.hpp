#pragma once

#include "core/index/index_files.hpp"
#include "core/operations/index/index_file_update.hpp"
#include "core/operations/index/index_status_error.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace bundra::operations {

// A project that `index.json` lists, found by its canonical IRI.
struct IndexedProject {
    IndexFileForUpdate<index::IndexJson> index;
    std::string iri;          // canonical: every message and the lookup use it
    std::size_t position = 0; // of the first listing in `index.projects`
    std::string project_dir;  // the index root joined with `project_path`
    std::string project_path; // the project's folder, relative to the index root
};

// A failed lookup, with the hint the user gets along with it.
struct IndexLookupFailure {
    std::variant<IndexStatusErrorCases::IndexRootNotFound, IndexStatusErrorCases::NotAnIndex,
                 IndexStatusErrorCases::ProjectNotFound, IndexStatusErrorCases::Io,
                 IndexStatusErrorCases::InvalidJsonFile, IndexStatusErrorCases::InvalidIri>
        error;
    std::optional<std::string> hint{};
};

// Finds the project that yank and remove work on: the index root must be a directory with an
// `index.json` that lists the IRI's canonical form.
std::expected<IndexedProject, IndexLookupFailure> find_indexed_project(std::string_view index_root,
                                                                       std::string_view iri);

// A failure of `versions.json` in the project's directory, for yank and remove.
IndexLookupFailure versions_read_failure(IndexFileReadError error);

} // namespace bundra::operations
