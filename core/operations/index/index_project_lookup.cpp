/*
 * Resolves an index root and an IRI to the listed project that yank and remove work on. The root
 * is checked first, then `index.json` is read, and only then is the IRI made canonical and
 * searched for. Read failures of both index files are turned into lookup failures here, so the two
 * commands word them alike.
 */
#include "core/operations/index/index_project_lookup.hpp"

#include "core/index/index_file_urls.hpp"
#include "core/operations/index/index_hints.hpp"
#include "core/operations/index/index_project_path.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"

#include <algorithm>

namespace bundra::operations {
namespace {

using C = IndexStatusErrorCases;

template <class Case>
std::unexpected<IndexLookupFailure> lookup_failure(Case error, std::optional<std::string> hint = std::nullopt) {
    return std::unexpected(IndexLookupFailure{std::move(error), std::move(hint)});
}

IndexLookupFailure index_read_failure(std::string_view index_root, IndexFileReadError error) {
    // Only here does a missing file mean that the directory is no index; the other read failures
    // are worded as for `versions.json`.
    if (auto* missing = std::get_if<IndexFileReadError::Missing>(&error.variant))
        return {C::NotAnIndex{std::string(index_root), std::move(missing->error)}};
    return versions_read_failure(std::move(error));
}

} // namespace

IndexLookupFailure versions_read_failure(IndexFileReadError error) {
    if (auto* invalid = std::get_if<IndexFileReadError::Invalid>(&error.variant))
        return {C::InvalidJsonFile{std::move(invalid->path), std::move(invalid->error)}, hint_fix_json()};
    if (auto* io = std::get_if<IndexFileReadError::Io>(&error.variant)) return {C::Io{std::move(io->error)}};
    // Only `index.json` may be missing; a missing `versions.json` reads as empty.
    return {C::Io{std::move(std::get<IndexFileReadError::Missing>(error.variant).error)}};
}

std::expected<IndexedProject, IndexLookupFailure> find_indexed_project(std::string_view index_root,
                                                                       std::string_view iri) {
    auto is_dir = platform::fs::fs_is_dir(index_root);
    if (!is_dir) return lookup_failure(C::Io{std::move(is_dir.error())});
    if (!*is_dir) return lookup_failure(C::IndexRootNotFound{std::string(index_root)});
    // Opened before the IRI is examined, so a bad IRI given for a directory without `index.json`
    // is reported as a missing index, not as an invalid IRI.
    auto index = open_index_json_for_update(platform::fs::join(index_root, index::kIndexJsonName));
    if (!index) return std::unexpected(index_read_failure(index_root, std::move(index.error())));

    auto canonical = model::iri_to_index_path(iri);
    if (!canonical) return lookup_failure(C::InvalidIri{index::IndexPathError(canonical.error())});
    std::string text = canonical_iri_text(*canonical);
    const auto& projects = index->content.projects;
    // The comparison is exact, against the canonical text, so a listing spelled in another way is
    // not found. With duplicate listings the first one wins.
    const auto found = std::find_if(projects.begin(), projects.end(),
                                    [&](const index::IndexProject& project) { return project.iri == text; });
    if (found == projects.end()) return lookup_failure(C::ProjectNotFound{std::move(text)});
    // Kept as a number, not an iterator, since the list it refers to is moved into the result
    // below. A match on the third listing gives 2.
    const auto position = static_cast<std::size_t>(found - projects.begin());
    std::string project_path = index_project_path(*canonical);
    std::string project_dir = platform::fs::join(index_root, project_path);
    return IndexedProject{std::move(*index), std::move(text), position, std::move(project_dir), std::move(project_path)};
}

} // namespace bundra::operations
