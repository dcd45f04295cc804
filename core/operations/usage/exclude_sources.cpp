/*
 * Drops source files from a project's metadata and reports, for each path, the checksum and
 * symbols that went with it. Index entries are taken out as the paths are walked, while checksum
 * keys are only collected and filtered out afterwards. One write follows the loop, so a path that
 * fails leaves `.meta.json` unchanged.
 */
#include "core/operations/usage/exclude_sources.hpp"

#include "core/config/project_write_roots.hpp"
#include "core/operations/log_targets.hpp"
#include "core/operations/sources/symbol_index_edit.hpp"
#include "core/project/project_record_writers.hpp"
#include "platform/log/progress.hpp"

#include <fmt/format.h>

#include <unordered_set>

namespace bundra::operations {
namespace {

using ChecksumMap = platform::json::OrderedMap<model::InterchangeProjectChecksumRaw>;

// Rebuilds the map in a single pass, whatever the number of removed keys, inserting the rest in
// the order they are met.
ChecksumMap without(ChecksumMap checksums, const std::unordered_set<std::string>& removed) {
    if (removed.empty()) return checksums;
    ChecksumMap kept;
    for (auto& [path, checksum] : checksums) {
        if (!removed.contains(path)) kept.insert_or_assign(std::move(path), std::move(checksum));
    }
    return kept;
}

} // namespace

std::expected<std::vector<ExcludeOutcome>, ExcludeError>
exclude_sources(const model::LocalSrcProject& project, std::span<const std::string> paths) {
    auto files = model::read_local_src_project(project, config::project_write_roots);
    if (!files) return std::unexpected(ExcludeError(ExcludeError::Project{std::move(files.error())}));
    if (!files->second) return std::unexpected(ExcludeError(ExcludeError::MissingMeta{}));
    model::InterchangeProjectMetadataRaw meta = std::move(*files->second);

    SymbolIndexEdit index(meta.index, &exact_path_key);
    // Removed checksum keys; the map itself is rebuilt once at the end.
    std::unordered_set<std::string> removed;
    std::vector<ExcludeOutcome> outcomes;
    outcomes.reserve(paths.size());
    for (const auto& path : paths) {
        platform::log::log_progress(log_targets::exclude, "Excluding", fmt::format("file: `{}`", path));
        ExcludeOutcome outcome;
        // The map still holds the collected keys, so the set stops a repeated path from reporting
        // its checksum twice.
        if (meta.checksum && !removed.contains(path)) {
            if (const auto* checksum = meta.checksum->find(path)) {
                outcome.checksum = *checksum;
                removed.insert(path);
            }
        }
        for (auto& entry : index.remove_file(path))
            outcome.symbols.push_back(std::move(entry.symbol));
        // Either record is enough. With `a.sysml` given twice, the first turn takes both its
        // checksum and its symbols, so the second finds neither and fails the whole call.
        if (!outcome.checksum && outcome.symbols.empty())
            return std::unexpected(ExcludeError(ExcludeError::SourceNotFound{path}));
        outcomes.push_back(std::move(outcome));
    }

    if (meta.checksum) meta.checksum = without(std::move(*meta.checksum), removed);
    meta.index = index.to_map();
    if (auto written = project::write_project_meta_file(project.project_path, meta, true); !written)
        return std::unexpected(ExcludeError(ExcludeError::Project{std::move(written.error())}));
    return outcomes;
}

} // namespace bundra::operations
