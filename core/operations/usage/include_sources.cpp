/*
 * Records source files in a project's metadata: a checksum entry for each and, when asked, the
 * symbols it declares. Each path is read and checked first, then its checksum entry is replaced
 * and its old symbols give way to the new ones. The changes stay in memory until one write after
 * the last path, so a failure on any path leaves the stored metadata as it was. Whether symbols
 * are wanted also decides how a file is read, whole or in blocks.
 */
#include "core/operations/usage/include_sources.hpp"

#include "core/model/checksum_algorithm.hpp"
#include "core/model/project_metadata_conversion.hpp"
#include "core/model/project_path_error.hpp"
#include "core/operations/log_targets.hpp"
#include "core/operations/sources/project_source_text.hpp"
#include "core/operations/sources/source_symbols.hpp"
#include "core/operations/sources/symbol_index_edit.hpp"
#include "core/project/project_record_writers.hpp"
#include "platform/crypto/hex.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"
#include "platform/text/control_escape.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace {

IncludeError project_error(project::ProjectError error) {
    return IncludeError::project(platform::make_error<project::ProjectError>(std::move(error)));
}

// A ProjectError keeps its own kind; whatever else arrives must be an FsIoError, since std::get
// throws on another alternative.
IncludeError source_text_error(SourceTextError error) {
    if (auto* project = std::get_if<project::ProjectError>(&error)) return project_error(std::move(*project));
    return IncludeError::io(std::get<platform::fs::FsIoError>(std::move(error)));
}

// The metadata reader refuses a source path with a control character, so none is recorded.
IncludeError unrecordable_path(const std::string& path) {
    using model::ProjectPathError;
    return project_error(project::ProjectError(project::ProjectError::Path{
        ProjectPathError(ProjectPathError::UnsafePath{path, model::UnsafePathReason::InvalidFilename})}));
}

// Without a digest the entry is still made, with an empty value and the name of the None
// algorithm, so the file stays listed.
model::InterchangeProjectChecksumRaw checksum_entry(const std::optional<std::string>& sha256_hex) {
    using model::ChecksumAlgorithm;
    if (!sha256_hex) return {"", std::string(model::checksum_algorithm_name(ChecksumAlgorithm::None))};
    return {*sha256_hex, std::string(model::checksum_algorithm_name(ChecksumAlgorithm::Sha256))};
}

// The file's text when its symbols are wanted; otherwise it is only read through, block by
// block, for its checks and, when asked, its digest.
struct IncludedFile {
    std::optional<std::string> text;
    std::optional<std::string> sha256_hex;
};

// On success `text` is set exactly when `whole_text` is true, and `sha256_hex` exactly when
// `compute_checksum` is.
std::expected<IncludedFile, IncludeError> read_included_file(const project::LocalSrcProject& project,
                                                             std::string_view path, bool compute_checksum,
                                                             bool whole_text) {
    if (whole_text) {
        auto text = read_project_source_text(project, path);
        if (!text) return std::unexpected(source_text_error(std::move(text.error())));
        std::optional<std::string> digest;
        if (compute_checksum) digest = platform::crypto::sha256_hex(*text);
        return IncludedFile{std::move(*text), std::move(digest)};
    }
    // With no hasher the blocks are dropped, but the scan still runs, so its failures are reported
    // either way.
    std::optional<platform::crypto::Sha256> hasher;
    if (compute_checksum) hasher.emplace();
    auto scanned = scan_project_source_text(project, path, [&](std::string_view block) {
        if (hasher) hasher->update(block);
    });
    if (!scanned) return std::unexpected(source_text_error(std::move(scanned.error())));
    std::optional<std::string> digest;
    if (hasher) digest = platform::crypto::hex_encode(hasher->finish());
    return IncludedFile{std::nullopt, std::move(digest)};
}

} // namespace

std::expected<void, IncludeError> include_sources(const project::LocalSrcProject& project,
                                                      std::span<const std::string> paths, bool compute_checksum,
                                                      bool index_symbols, std::optional<symbols::SourceFormat> format) {
    auto files = project.read_project();
    if (!files) return std::unexpected(project_error(std::move(files.error())));
    // A project without metadata starts from a fresh record here, whereas excluding from one is an
    // error.
    model::InterchangeProjectMetadataRaw meta =
        files->second ? std::move(*files->second) : model::new_project_metadata();
    // Stored paths name the same file when their components agree, so `a//b.sysml` and
    // `a/b.sysml` share their symbols.
    std::optional<SymbolIndexEdit> index;
    if (index_symbols) index.emplace(meta.index, &path_components_key);

    for (const auto& path : paths) {
        platform::log::log_progress(log_targets::include, "Including", fmt::format("file `{}`", path));
        // Checked before the file is read; a path with a line break in it, for example, ends the
        // call here.
        if (platform::text::has_control_character(path)) return std::unexpected(unrecordable_path(path));
        auto file = read_included_file(project, path, compute_checksum, index.has_value());
        if (!file) return std::unexpected(std::move(file.error()));
        if (!meta.checksum) meta.checksum.emplace();
        // Replaces an earlier entry, so including a file again without a checksum drops the digest
        // recorded before.
        meta.checksum->insert_or_assign(path, checksum_entry(file->sha256_hex));
        if (!index) continue;
        // The old symbols go first, so a name deleted from the source does not linger. If `A` and
        // `B` were indexed and the file now declares `B` and `C`, it ends with `B` and `C`.
        for (const auto& obsolete : index->remove_file(path))
            platform::log::debug(log_targets::include, "meta.index: removing obsolete symbol `{}` (file `{}`)",
                                 obsolete.symbol, obsolete.path);
        // `text` is set here, as the file is read whole whenever there is an index.
        auto names = source_symbols(path, *file->text, format);
        if (!names) return std::unexpected(std::move(names.error()));
        for (auto& name : *names)
            index->insert(std::move(name), path);
    }

    // Without indexing, the stored index is written back as it was read, even for the files just
    // included.
    if (index) meta.index = index->to_map();
    if (auto written = project::write_project_meta_file(project.project_path, meta, true); !written)
        return std::unexpected(project_error(std::move(written.error())));
    return {};
}

} // namespace bundra::operations
