/*
 * Builds a kpar archive from a source project. The project's records are read and checked first,
 * then the sources are packed one by one while their checksums and, if asked, a new symbol index
 * are gathered into the metadata. Optional readme, changelog and licence texts follow, and the two
 * JSON records close the archive, since the metadata is complete only after packing. Everything is
 * written to a temporary file that is renamed onto the output path at the very end, so an error on
 * the way leaves an earlier archive there untouched.
 */
#include "core/operations/build/build_kpar.hpp"

#include "core/env/meta_checksum_paths.hpp"
#include "core/model/checksum_algorithm.hpp"
#include "core/model/identifier_checks.hpp"
#include "core/model/json_text.hpp"
#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_conversion.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/operations/build/file_counter.hpp"
#include "core/operations/log_targets.hpp"
#include "core/operations/sources/project_source_text.hpp"
#include "core/operations/sources/source_symbols.hpp"
#include "core/operations/sources/symbol_index_edit.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/progress.hpp"
#include "platform/semver/version.hpp"
#include "platform/spdx/expression.hpp"
#include "platform/zip/dos_time.hpp"
#include "platform/zip/zip_writer.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <unordered_set>

namespace bundra::operations {
namespace {

using platform::fs::FsIoError;
using Info = model::InterchangeProjectInfoRaw;
using Meta = model::InterchangeProjectMetadataRaw;
// Every step returns this, and the caller passes the first error up unchanged, so each error is
// built where its path or name is still known.
template <class T>
using Built = std::expected<T, KparBuildError>;

bool starts_with_file_scheme(std::string_view iri) {
    constexpr std::string_view scheme = "file:";
    if (iri.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = iri[i] >= 'A' && iri[i] <= 'Z' ? static_cast<char>(iri[i] - 'A' + 'a') : iri[i];
        if (c != scheme[i]) return false;
    }
    return true;
}

// The text of a usage that points into the local file system, if it does.
std::optional<std::string> path_usage_text(const model::InterchangeProjectUsageRaw& usage) {
    using U = model::InterchangeProjectUsageRaw;
    // A resource counts only with a file scheme; any other IRI gives nothing. The directory and
    // kpar forms below always count, relative or not.
    if (const auto* resource = std::get_if<U::Resource>(&usage.form))
        return starts_with_file_scheme(resource->resource) ? std::optional(resource->resource) : std::nullopt;
    if (const auto* dir = std::get_if<U::Directory>(&usage.form)) return dir->dir;
    if (const auto* kpar = std::get_if<U::KparPath>(&usage.form)) return kpar->kpar_path;
    return std::nullopt;
}

// Checks the usages: an unknown kind fails; the first path usage fails or is warned about.
Built<void> check_usages(const Info& info, bool allow_path_usage) {
    // Unknown kinds get a pass of their own, so they take precedence over path usages. With a path
    // usage first and an unknown kind second, the error is the unknown kind and no path warning is
    // printed before it.
    for (const auto& usage : info.usage) {
        if (const auto* unknown = std::get_if<model::InterchangeProjectUsageRaw::Unknown>(&usage.form))
            return std::unexpected(KparBuildError(KparBuildError::Validation{
                "project",
                model::InterchangeProjectValidationError::UnknownUsageKind{model::usage_keys_text(unknown->object)}}));
    }
    for (const auto& usage : info.usage) {
        const auto text = path_usage_text(usage);
        if (!text) continue;
        if (!allow_path_usage) return std::unexpected(KparBuildError(KparBuildError::PathUsage{*text}));
        platform::log::warn(log_targets::build,
                            "project includes a path usage of `{}`,\nwhich is unlikely to be available on other "
                            "computers at the same path",
                            *text);
        // One warning is enough, so later path usages are not reported.
        break;
    }
    return {};
}

// The licence expression when it parses; a bad one (or none) only means no licence texts.
std::optional<platform::spdx::Expression> license_expression(const Info& info) {
    if (!info.license) return std::nullopt;
    auto expression = platform::spdx::Expression::parse(*info.license);
    if (expression) return std::move(*expression);
    platform::log::warn(log_targets::build, "project's license `{}` is not a valid SPDX license expression:\n{}",
                        *info.license, expression.error().message());
    return std::nullopt;
}

// The workspace's metamodel fills a gap but never overrides. With none in the workspace the
// metadata stays as it is; with none in the project the workspace's is taken; equal values pass;
// two different values are a conflict that names both and the output path.
Built<void> merge_workspace_metamodel(Meta& meta, const std::optional<std::string>& workspace_metamodel,
                                      const std::string& output_path) {
    if (!workspace_metamodel) return {};
    if (!meta.metamodel) {
        meta.metamodel = *workspace_metamodel;
    } else if (*meta.metamodel != *workspace_metamodel) {
        return std::unexpected(KparBuildError(
            KparBuildError::WorkspaceMetamodelConflict{*workspace_metamodel, *meta.metamodel, output_path}));
    }
    return {};
}

// Reads and checks the project; gives the records the archive carries.
Built<std::pair<Info, Meta>> read_checked_project(const project::LocalSrcProject& project, bool allow_path_usage,
                                                  const std::optional<std::string>& workspace_metamodel,
                                                  const std::string& output_path,
                                                  std::optional<platform::spdx::Expression>& license) {
    // From here to the end of the function nothing is written to disk, so a project that fails a
    // check leaves no trace. The order of the checks decides which error is reported when several
    // apply.
    auto files = project.read_project();
    if (!files) return std::unexpected(KparBuildError(KparBuildError::ProjectRead{std::move(files.error())}));
    auto& [info, meta] = *files;
    // Must come before the two single checks, or a directory with neither record would be reported
    // as lacking only the info.
    if (!info && !meta) return std::unexpected(KparBuildError(KparBuildError::MissingInfoMeta{}));
    if (!info) return std::unexpected(KparBuildError(KparBuildError::MissingInfo{}));
    if (!meta) return std::unexpected(KparBuildError(KparBuildError::MissingMeta{}));
    if (auto checked = model::validate_project_metadata(*meta); !checked)
        return std::unexpected(KparBuildError(KparBuildError::Validation{"meta", std::move(checked.error())}));
    // Unlike the metadata check above, a version that is not SemVer only warns, and its text goes
    // into the archive as written.
    if (auto version = platform::semver::Version::parse(info->version); !version)
        platform::log::warn(log_targets::build, "project's version `{}` is not a valid SemVer version: {}",
                            info->version, version.error().message());
    // Handed back through the parameter because the record keeps only the raw text, and parsing it
    // again later would repeat the warning.
    license = license_expression(*info);
    if (auto usages = check_usages(*info, allow_path_usage); !usages) return std::unexpected(std::move(usages.error()));
    if (auto merged = merge_workspace_metamodel(*meta, workspace_metamodel, output_path); !merged)
        return std::unexpected(std::move(merged.error()));
    return std::pair(std::move(*info), std::move(*meta));
}

// The archive while it is written: a file in a private directory beside the output path, so
// that only a complete archive ever reaches the output path.
class ArchiveOut {
public:
    // Failures here name the output path rather than the temporary one, as that is the path the
    // caller asked for.
    static Built<ArchiveOut> create(const std::string& output_path, KparCompression compression,
                                    platform::time::Instant build_time) {
        // The directory must sit beside the output because a rename cannot cross file systems. For
        // `out/a.kpar` the parent is `out`; for a bare `a.kpar` there is no usable parent, so the
        // current directory is taken.
        const auto parent = platform::fs::parent(output_path);
        auto dir = platform::fs::TempDir::create(parent && !parent->empty() ? *parent : std::string_view("."));
        if (!dir) return std::unexpected(io(FsIoError::Kind::CreateFile, output_path, dir.error().error()));
        std::string path = platform::fs::join(dir->path(), "archive.kpar");
        // Creating the file separately keeps the system error when it fails; a ZipError from the
        // writer below can only be passed on as its message, with kind Other.
        if (auto file = platform::fs::fs_create_file(path); !file)
            return std::unexpected(io(FsIoError::Kind::CreateFile, output_path, file.error().error()));
        auto writer = platform::zip::ZipWriter::create(path);
        if (!writer) return std::unexpected(io(FsIoError::Kind::CreateFile, output_path, as_io_error(writer.error())));
        // One set of options serves every entry: a regular file with mode rw-r--r-- and the build
        // time as its date. The modes and times of the source files therefore have no influence on
        // the archive.
        platform::zip::EntryOptions options{
            .method = compression == KparCompression::Stored ? platform::zip::Method::Stored
                                                             : platform::zip::Method::Deflated,
            .unix_mode = 0100644,
            .dos_datetime = platform::zip::dos_datetime_from_unix(static_cast<std::time_t>(build_time.seconds)),
        };
        return ArchiveOut(output_path, std::move(*dir), std::move(path), std::move(*writer), options);
    }

    Built<void> add(const std::string& name, std::string_view bytes) {
        if (auto added = writer_.add_entry(name, options_, bytes); !added)
            return std::unexpected(
                KparBuildError(KparBuildError::Zip{project::ZipArchiveError::Write{name, std::move(added.error())}}));
        return {};
    }

    // Completes the archive and moves it onto the output path, giving the project that reads it.
    Built<project::LocalKparProject> finish() && {
        // Has to precede the rename: a zip's central directory is written last, and without it
        // readers cannot open the file.
        if (auto finished = writer_.finish(); !finished)
            return std::unexpected(KparBuildError(
                KparBuildError::Zip{project::ZipArchiveError::Finish{output_path_, std::move(finished.error())}}));
        // Made before the move, so that once the archive is in place nothing can fail.
        auto result = project::fs_create_temp_dir(output_path_);
        if (!result) return std::unexpected(KparBuildError(KparBuildError::Io{std::move(result.error())}));
        // Replaces a file already at the output path in one step, so other processes see either
        // the old archive or the whole new one.
        if (::rename(path_.c_str(), output_path_.c_str()) != 0)
            return std::unexpected(KparBuildError(KparBuildError::Io{
                FsIoError(FsIoError::Kind::Move, path_, output_path_, platform::IoError::last_os_error())}));
        return std::move(*result);
    }

private:
    ArchiveOut(std::string output_path, platform::fs::TempDir dir, std::string path, platform::zip::ZipWriter writer,
               platform::zip::EntryOptions options)
        : output_path_(std::move(output_path)), dir_(std::move(dir)), path_(std::move(path)),
          writer_(std::move(writer)), options_(options) {}

    // Keeps the message and drops the structure, since FsIoError can hold only an IoError.
    static platform::IoError as_io_error(const platform::zip::ZipError& error) {
        return platform::IoError::with_message(platform::ErrorKind::Other, error.message());
    }
    static KparBuildError io(FsIoError::Kind kind, const std::string& path, platform::IoError error) {
        return KparBuildError(KparBuildError::Io{FsIoError(kind, path, std::move(error))});
    }

    std::string output_path_;
    // Removed with everything in it when the build ends, so a failed build leaves nothing.
    platform::fs::TempDir dir_;
    // Lies inside `dir_`. The writer is declared after the directory and so is destroyed before
    // it, letting go of the file before the directory is removed.
    std::string path_;
    platform::zip::ZipWriter writer_;
    platform::zip::EntryOptions options_;
};

// Splits the reader's two error types into the matching build errors. The `std::get` relies on
// there being no third type, as it would throw for one.
Built<std::string> source_text(const project::LocalSrcProject& project, const std::string& path) {
    auto text = read_project_source_text(project, path);
    if (text) return std::move(*text);
    if (auto* read = std::get_if<project::ProjectError>(&text.error()))
        return std::unexpected(KparBuildError(KparBuildError::ProjectRead{std::move(*read)}));
    return std::unexpected(KparBuildError(KparBuildError::Io{std::get<FsIoError>(std::move(text.error()))}));
}

// An unknown format is kept apart from other failures so that its error can carry the path; the
// rest are reduced to their message chain.
Built<std::vector<std::string>> file_symbols(const std::string& path, std::string_view text) {
    auto names = source_symbols(path, text);
    if (names) return std::move(*names);
    if (names.error().kind() == symbols::SymbolExtractionError::Kind::UnknownFormat)
        return std::unexpected(KparBuildError(KparBuildError::UnknownFormat{path}));
    return std::unexpected(KparBuildError(KparBuildError::Extract{platform::format_error_chain(names.error())}));
}

// Fails for the first symbol the index gives the file that the file does not declare; warns
// about each declared symbol the index lacks.
Built<void> check_kept_index(const SymbolIndexEdit& index, const std::string& path,
                             const std::vector<std::string>& declared) {
    // Both sets hold views, into `declared` and into `entries`, so neither of those may be changed
    // or released while the sets are in use.
    const std::unordered_set<std::string_view> found(declared.begin(), declared.end());
    std::unordered_set<std::string_view> indexed;
    const auto entries = index.entries_of(path);
    for (const auto& entry : entries) {
        if (!found.contains(entry.symbol))
            return std::unexpected(KparBuildError(KparBuildError::MissingIndexSymbol{path, entry.symbol}));
        indexed.insert(entry.symbol);
    }
    for (const auto& symbol : declared) {
        // The insert is lookup and duplicate guard in one. With `A` indexed and `A`, `B`, `B`
        // declared, `A` is skipped, the first `B` warns, and the second finds itself already in
        // the set.
        if (!indexed.insert(symbol).second) continue;
        platform::log::warn(log_targets::build,
                            "index is missing symbol `{}` found in file `{}`;\nif this is not intentional, include "
                            "the file again to update its\nexported symbols, or omit `--keep-index` to do so for all "
                            "files",
                            symbol, path);
    }
    return {};
}

// Packs every source the metadata names and gives the metadata the archive carries.
Built<void> pack_sources(const project::LocalSrcProject& project, Meta& meta, bool update_index, ArchiveOut& out) {
    // The paths come from the metadata, not from a directory listing, so a file on disk that the
    // metadata does not name is not packed. Their order is also the order of the entries.
    const auto paths = env::meta_checksum_paths(meta);
    const std::string_view verb = update_index ? "updating file metadata" : "updating file checksums";
    const std::string sha256(model::checksum_algorithm_name(model::ChecksumAlgorithm::Sha256));
    // A kept index is only looked up, by exact path.
    std::optional<SymbolIndexEdit> kept;
    // Whether this is set selects the mode for the whole loop: set, the existing index is checked
    // and left as it is; empty, a new one is built.
    if (!update_index) kept.emplace(meta.index, &exact_path_key);
    platform::json::OrderedMap<std::string> rebuilt;
    platform::json::OrderedMap<model::InterchangeProjectChecksumRaw> checksums;
    FileCounter counter(verb, paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        counter.count(i + 1);
        // The file is read once, and the digest, the symbols and the archive entry all use this
        // text. Reading it again for one of them could record a checksum that does not match the
        // packed bytes.
        auto text = source_text(project, path);
        if (!text) return std::unexpected(std::move(text.error()));
        std::string digest = platform::crypto::sha256_hex(*text);
        // Symbols are extracted in both modes, so a file of unknown format fails the build even
        // when the index is kept.
        auto names = file_symbols(path, *text);
        if (!names) return std::unexpected(std::move(names.error()));
        if (kept) {
            counter.flush(); // its warnings follow the counters written so far
            if (auto checked = check_kept_index(*kept, path, *names); !checked)
                return std::unexpected(std::move(checked.error()));
        }
        if (auto added = out.add(path, *text); !added) return added;
        if (!kept) {
            // Moves the names out, so this has to stay after the check that reads them. When two
            // files declare the same symbol, the later path replaces the earlier one.
            for (auto& name : *names)
                rebuilt.insert_or_assign(std::move(name), path);
        }
        // The digest is stored together with the algorithm's name. A path that occurs twice ends
        // up with one checksum.
        checksums.insert_or_assign(path, {std::move(digest), sha256});
    }
    counter.flush("\n");
    // The metadata is changed only after every file has passed, so an early return leaves it as it
    // was. Old checksums are dropped in both modes, the old index only when it was rebuilt.
    if (!kept) meta.index = std::move(rebuilt);
    meta.checksum = std::move(checksums);
    return {};
}

// The name is relative to the project directory and doubles as the entry name, so
// `LICENSES/MIT.txt` keeps its folder in the archive.
struct ExtraFile {
    std::string name;
    std::string text;
};

// One optional file of the project directory; nothing when it does not exist.
Built<std::optional<ExtraFile>> read_optional_project_file(const std::string& dir, const std::string& name,
                                                           std::string_view label) {
    const std::string path = platform::fs::join(dir, name);
    auto text = platform::fs::fs_read_to_string(path);
    if (!text) {
        // Only a missing file is skipped. One that exists but cannot be read, for lack of
        // permission for example, fails the build rather than being left out silently.
        if (text.error().error().kind() == platform::ErrorKind::NotFound) return std::nullopt;
        return std::unexpected(
            KparBuildError(KparBuildError::Io{FsIoError(FsIoError::Kind::ReadFile, path, text.error().error())}));
    }
    platform::log::log_progress(log_targets::build, "Including", fmt::format("{} from `{}`", label, path));
    return ExtraFile{name, std::move(*text)};
}

// README.md, CHANGELOG.md, then the text of each licence and exception the expression names.
Built<std::vector<ExtraFile>> extra_files(const std::string& dir, const Info& info,
                                          const std::optional<platform::spdx::Expression>& license) {
    std::vector<ExtraFile> extras;
    // Gives true when the file was found and queued, and false when it does not exist. The caller
    // decides whether absence matters: it is ignored for the readme and changelog, and warned
    // about for licences.
    const auto add = [&](const std::string& name, std::string_view label) -> Built<bool> {
        auto file = read_optional_project_file(dir, name, label);
        if (!file) return std::unexpected(std::move(file.error()));
        if (!*file) return false;
        extras.push_back(std::move(**file));
        return true;
    };
    for (const auto& [name, label] : {std::pair{"README.md", "readme"}, std::pair{"CHANGELOG.md", "changelog"}}) {
        if (auto added = add(name, label); !added) return std::unexpected(std::move(added.error()));
    }
    if (!license) return extras;
    // For `MIT OR Apache-2.0` this looks for `LICENSES/MIT.txt` and `LICENSES/Apache-2.0.txt`.
    // Both sides of an OR are wanted, and a missing text does not stop the build.
    for (const auto& license_name : license->license_names()) {
        const std::string name = fmt::format("LICENSES/{}.txt", license_name);
        auto added = add(name, "license");
        if (!added) return std::unexpected(std::move(added.error()));
        // Dereferencing `info.license` below is valid because an expression exists only when that
        // text was present and parsed.
        if (!*added)
            platform::log::warn(log_targets::build,
                                "license file `{}` referenced by project license `{}` was not found", name,
                                *info.license);
    }
    return extras;
}

} // namespace

std::expected<project::LocalKparProject, KparBuildError>
build_kpar(const project::LocalSrcProject& project, const std::string& output_path, const KparBuildOptions& options,
           const std::optional<std::string>& workspace_metamodel, platform::time::Instant build_time) {
    platform::log::log_progress(log_targets::build, "Building", fmt::format("kpar `{}`", output_path));
    std::optional<platform::spdx::Expression> license;
    // Fills `license` as well; it stays empty when the project has no licence or one that does not
    // parse, and then no licence texts are looked for.
    auto records = read_checked_project(project, options.allow_path_usage, workspace_metamodel, output_path, license);
    if (!records) return std::unexpected(std::move(records.error()));
    auto& [info, meta] = *records;

    // Opened only after the checks, so a refused project never creates the temporary directory.
    // Each return below destroys `out` and the directory with it.
    auto out = ArchiveOut::create(output_path, options.compression, build_time);
    if (!out) return std::unexpected(std::move(out.error()));
    if (auto packed = pack_sources(project, meta, options.update_index, *out); !packed)
        return std::unexpected(std::move(packed.error()));
    // All extras are read before the first is added. They get no checksum, since only the sources
    // are recorded in the metadata.
    auto extras = extra_files(project.project_path, info, license);
    if (!extras) return std::unexpected(std::move(extras.error()));
    for (const auto& extra : *extras) {
        if (auto added = out->add(extra.name, extra.text); !added) return std::unexpected(std::move(added.error()));
    }
    if (auto added = out->add(".project.json", model::to_pretty_json_string(info)); !added)
        return std::unexpected(std::move(added.error()));
    // Must come after the sources are packed, because that step puts the checksums and any rebuilt
    // index into `meta`; written earlier, the record would describe the previous state.
    if (auto added = out->add(".meta.json", model::to_pretty_json_string(meta)); !added)
        return std::unexpected(std::move(added.error()));
    // Until this call succeeds the output path has not been touched.
    return std::move(*out).finish();
}

} // namespace bundra::operations
