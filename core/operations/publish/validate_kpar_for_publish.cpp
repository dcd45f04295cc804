/*
 * Decides whether an archive on disk may be published and builds what its upload sends. `validate`
 * runs the steps in order and returns the first failure, so the size and the project files are
 * judged before any source is unpacked. The archive is opened twice: one `ZipReader` stays open
 * for the entry and source checks, the other opening serves the project files. A `KparEntryTable`
 * ties the later steps together, as each marks the entries it accounts for and an entry left
 * unmarked fails the archive. At the end the file is read whole, and its digest goes into the
 * metadata.
 */
#include "core/operations/publish/validate_kpar_for_publish.hpp"

#include "core/model/project_info_conversion.hpp"
#include "core/model/project_metadata_conversion.hpp"
#include "core/model/purl.hpp"
#include "core/operations/log_targets.hpp"
#include "core/operations/publish/kpar_entry_checks.hpp"
#include "core/operations/publish/publish_usage_checks.hpp"
#include "core/project/kpar_archive.hpp"
#include "core/project/kpar_project_files.hpp"
#include "core/symbols/symbol_index.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/json/json_writer.hpp"
#include "platform/log/logger.hpp"
#include "platform/spdx/expression.hpp"
#include "platform/text/debug_quote.hpp"
#include "platform/text/utf8.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace bundra::operations {
namespace {

using platform::zip::ZipReader;

template <class T>
using PublishStep = std::expected<T, PublishError>;

// The result converts to a `PublishStep` of whatever value type, so every step can return it
// directly.
template <class Variant>
std::unexpected<PublishError> publish_failure(Variant variant) {
    return std::unexpected(PublishError(std::move(variant)));
}

// The project files as read and as checked.
struct ProjectRecords {
    // The raw records supply the text that is sent or shown, such as the version and the licence
    // as written; the checked ones supply parsed values, such as the version's build part and the
    // checksum map.
    model::InterchangeProjectInfoRaw info_raw;
    model::InterchangeProjectMetadataRaw meta_raw;
    model::InterchangeProjectInfo info;
    model::InterchangeProjectMetadata meta;
};

// The size limit is inclusive: a file of exactly `kMaxPublishKparSize` bytes goes on. The reader
// returned here is the one all later entry checks use.
PublishStep<ZipReader> open_archive_at_root(const std::string& path) {
    auto metadata = platform::fs::fs_metadata(path);
    if (!metadata) return publish_failure(PublishError::Io{std::move(metadata.error())});
    // Refused before opening, so a wrong file is never read.
    if (metadata->size > kMaxPublishKparSize)
        return publish_failure(PublishError::KparTooLarge{metadata->size, kMaxPublishKparSize});
    auto zip = project::open_kpar_zip(path);
    if (!zip) return publish_failure(PublishError::KparRead{std::move(zip.error()), path});
    auto root = project::kpar_find_project_root(*zip);
    if (!root) return publish_failure(PublishError::KparRead{std::move(root.error()), path});
    // An empty root stands for the top of the archive; any other value is the folder holding the
    // project and goes into the error.
    if (!root->empty()) return publish_failure(PublishError::ProjectNotAtRoot{path, std::move(*root)});
    return std::move(*zip);
}

// Opens the archive a second time, with a temporary directory whose ownership passes to it. The
// info record is fully judged before the metadata record is even looked for, so an archive with
// faults in both reports the info one.
PublishStep<ProjectRecords> read_project_records(const std::string& path) {
    auto temp_dir = platform::fs::TempDir::create();
    if (!temp_dir) return publish_failure(PublishError::KparRead{project::LocalKparError::Io{std::move(temp_dir.error())}, path});
    auto archive = project::open_kpar_archive(std::move(*temp_dir), path, project::KparRoot::top());
    if (!archive) return publish_failure(PublishError::KparRead{std::move(archive.error()), path});
    auto files = project::kpar_read_project_files(*archive);
    if (!files) return publish_failure(PublishError::KparRead{std::move(files.error()), path});

    // These names refer into `files`; both records are moved out only in the final return, after
    // the conversions have read them.
    auto& [info_raw, meta_raw] = *files;
    if (!info_raw) return publish_failure(PublishError::MissingInfo{});
    auto info = model::project_info_from_raw(*info_raw);
    if (!info) return publish_failure(PublishError::InfoMetaValidation{"project", std::move(info.error())});
    if (!meta_raw) return publish_failure(PublishError::MissingMeta{});
    auto meta = model::validate_project_metadata(*meta_raw);
    if (!meta) return publish_failure(PublishError::InfoMetaValidation{"meta", std::move(meta.error())});
    return ProjectRecords{std::move(*info_raw), std::move(*meta_raw), std::move(*info), std::move(*meta)};
}

struct Identity {
    std::string publisher;
    std::string name;
};

// Validity is tested on the text as written and only then is it normalized, so an error shows the
// user's own spelling.
PublishStep<Identity> publish_identity(const model::InterchangeProjectInfoRaw& info) {
    if (!info.publisher) return publish_failure(PublishError::MissingPublisher{});
    if (!model::normalized_segment_is_valid(*info.publisher, false))
        return publish_failure(PublishError::InvalidPublisher{*info.publisher});
    if (!model::normalized_segment_is_valid(info.name, true)) return publish_failure(PublishError::InvalidName{info.name});
    return Identity{model::normalize_purl_segment(*info.publisher), model::normalize_purl_segment(info.name)};
}

PublishStep<platform::spdx::Expression> publish_license(const std::optional<std::string>& license) {
    if (!license) return publish_failure(PublishError::MissingLicense{});
    auto expression = platform::spdx::Expression::parse(*license);
    if (!expression) return publish_failure(PublishError::InvalidLicense{*license, std::move(expression.error())});
    return std::move(*expression);
}

// Every licence and exception of the expression needs its text under LICENSES/.
PublishStep<void> check_license_files(const platform::spdx::Expression& expression, const std::string& license,
                               KparEntryTable& entries) {
    // An expression offering a choice still needs every text: `MIT OR Apache-2.0` requires both
    // `LICENSES/MIT.txt` and `LICENSES/Apache-2.0.txt`. Marking does two jobs, telling whether the
    // entry exists and keeping it out of the unexpected files at the end.
    for (const std::string& name : expression.license_names()) {
        std::string path = "LICENSES/" + name + ".txt";
        if (!entries.mark_accounted(path)) return publish_failure(PublishError::MissingLicenseFile{std::move(path), license});
    }
    return {};
}

void warn_empty_index() {
    // The empty arguments are padded to the given widths and so indent the continuation lines of
    // the message.
    platform::log::warn(
        log_targets::publish,
        "project doesn't list any symbols as exported (empty `index`\n{:21}field in `.meta.json`);\n{:9}"
        "it's unlikely to be useful if no symbols are exported\n{:9}(did you forget to include source "
        "files?)",
        "", "", "");
}

void warn_unlisted_symbols(const std::string& path, const std::vector<std::string>& symbols) {
    platform::log::warn(
        log_targets::publish,
        "project file `{}` exports symbols {},\n{:9}but they are not mentioned in `.meta.json`; this is "
        "valid,\n{:9}but likely to be an error",
        path, platform::text::debug_list(symbols), "", "");
}

// The symbols `index` assigns to each file, in index order; each file must have a checksum.
PublishStep<std::unordered_map<std::string, std::vector<std::string>>>
symbols_by_file(const model::InterchangeProjectMetadata& meta) {
    // An absent checksum map and an empty one are separate errors, while an empty index only
    // warns. Past this function `meta.checksum` is known to be set, which the loop in `validate`
    // relies on.
    if (!meta.checksum) return publish_failure(PublishError::MissingChecksum{});
    if (meta.checksum->empty()) return publish_failure(PublishError::EmptyChecksum{});
    if (meta.index.empty()) warn_empty_index();
    std::unordered_map<std::string, std::vector<std::string>> by_file;
    // Turns the index around: symbols `A` and `B` that both name `a.sysml` become one entry
    // `a.sysml` with the list `A`, `B`.
    for (const auto& [symbol, file] : meta.index) {
        // The source loop in `validate` walks the checksum map, so a file found only in the index
        // would never be visited and its symbols never verified.
        if (!meta.checksum->contains(file)) return publish_failure(PublishError::MissingChecksumForFile{file});
        by_file[file].push_back(symbol);
    }
    return by_file;
}

// Lets a digest written in upper-case hex match the computed one, whatever the locale; texts of
// different lengths are unequal.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The bytes the sources of one archive may unpack to, all together: a small archive can hold
// files that inflate far beyond its own size, and each is read whole into memory.
struct UnpackBudget {
    std::uint64_t left = kMaxPublishKparSize;
};

// Unpacks one entry into memory and charges it to the budget shared by all sources of the archive.
// The budget stays reduced after the call, so the order of files decides which one meets the limit
// but not whether it is met.
PublishStep<std::string> read_source_text(ZipReader& zip, const std::string& path, UnpackBudget& budget) {
    const auto index = zip.find(path);
    if (!index)
        return publish_failure(PublishError::KparFileRead{
            path, platform::make_error<platform::zip::ZipError>(platform::zip::ZipError::Kind::FileNotFound)});
    std::string text;
    // Tells a text that was cut short from a complete one: once the callback has refused a chunk,
    // `text` holds only the chunks before it and must not reach the digest check.
    bool over_budget = false;
    auto read = zip.read(*index, [&](std::string_view chunk) {
        // Compared before subtracting, so the unsigned remainder cannot wrap. With 10 bytes left,
        // a chunk of 10 is taken and leaves 0, while a chunk of 12 is refused and ends the
        // reading.
        over_budget = chunk.size() > budget.left;
        if (over_budget) return false;
        budget.left -= chunk.size();
        text.append(chunk);
        return true;
    });
    if (!read)
        return publish_failure(PublishError::KparFileReadIo{path, platform::make_error<platform::zip::ZipError>(read.error())});
    if (over_budget)
        return publish_failure(PublishError::KparFileReadIo{
            path, platform::make_error<platform::MessageError>(
                      fmt::format("the archive's files unpack to more than {} bytes, the limit for a published archive",
                                  kMaxPublishKparSize))});
    // Tested before the digest, so a file that is not UTF-8 gets this error even when its checksum
    // is wrong too.
    if (!platform::text::is_valid_utf8(text))
        return publish_failure(PublishError::KparFileReadIo{
            path, platform::make_error<platform::MessageError>("stream did not contain valid UTF-8")});
    return text;
}

// The values that stay the same for every source file. The view and the reference point into the
// records and the map held by `validate`, so a `SourceCheck` must not outlive them.
struct SourceCheck {
    std::string_view metamodel_iri;
    MetamodelKind kind;
    const std::unordered_map<std::string, std::vector<std::string>>& symbols;
};

// One source file of `checksum`: its extension, its algorithm, its presence, its digest and the
// symbols the index says it exports.
PublishStep<void> check_source_file(ZipReader& zip, const SourceCheck& check, KparEntryTable& entries, const std::string& path,
                             const model::InterchangeProjectChecksum& checksum, UnpackBudget& budget) {
    const std::string_view extension = check.kind == MetamodelKind::SysML ? ".sysml" : ".kerml";
    if (path.size() < 6 || !path.ends_with(extension))
        return publish_failure(PublishError::IncorrectFileFormat{path, std::string(check.metamodel_iri), check.kind});
    // Judged from the checksum record alone, before anything is unpacked.
    if (checksum.algorithm != model::ChecksumAlgorithm::Sha256)
        return publish_failure(PublishError::UnsupportedFileChecksumType{path, checksum.algorithm});
    // A file listed in the checksum map but absent from the archive fails here; one that is
    // present is marked, so the final search for unexpected files passes over it.
    if (!entries.mark_accounted(path)) return publish_failure(PublishError::MissingFile{path});
    auto text = read_source_text(zip, path, budget);
    if (!text) return std::unexpected(std::move(text.error()));
    std::string actual = platform::crypto::sha256_hex(*text);
    if (!equal_ignoring_ascii_case(checksum.value, actual))
        return publish_failure(PublishError::IncorrectFileChecksum{path, checksum.value, std::move(actual)});
    auto names = symbols::extract_file_symbols(path, *text, check.kind == MetamodelKind::KerML);
    if (!names) return publish_failure(PublishError::IndexFail{std::move(names.error())});
    // No entry means the index assigns nothing to this file. That is allowed, and a warning is
    // given only if the file does export symbols.
    const auto listed = check.symbols.find(path);
    if (listed == check.symbols.end()) {
        if (!names->empty()) warn_unlisted_symbols(path, *names);
        return {};
    }
    // The comparison runs one way. For a file exporting `A` and `B`, an index listing only `A`
    // passes without a warning, while one listing `C` fails.
    const std::unordered_set<std::string> exported(names->begin(), names->end());
    for (const std::string& symbol : listed->second) {
        // `names` can be moved into the error because `exported` holds its own copies and the
        // function returns at once.
        if (!exported.contains(symbol))
            return publish_failure(PublishError::NonexistentSymbolExported{path, symbol, std::move(*names)});
    }
    return {};
}

// Needs `info.license` to be set, which `publish_license` has established by the time `validate`
// calls this. Publisher and name go out normalized, version and licence as written.
std::string publish_metadata_json(const Identity& identity, const model::InterchangeProjectInfoRaw& info,
                                  std::string_view digest) {
    std::string out;
    platform::json::Writer writer(out, platform::json::Writer::Style::Compact);
    writer.begin_object();
    writer.key("normalized_publisher");
    writer.string(identity.publisher);
    writer.key("normalized_name");
    writer.string(identity.name);
    writer.key("version");
    writer.string(info.version);
    writer.key("license");
    writer.string(*info.license);
    writer.key("kpar_sha256_digest");
    writer.string(digest);
    writer.end_object();
    return out;
}

PublishStep<PublishableKpar> validate(const std::string& path) {
    auto zip = open_archive_at_root(path);
    if (!zip) return std::unexpected(std::move(zip.error()));
    auto records = read_project_records(path);
    if (!records) return std::unexpected(std::move(records.error()));
    for (const auto& usage : records->info_raw.usage) {
        if (auto checked = check_publish_usage(usage); !checked) return std::unexpected(std::move(checked.error()));
    }
    auto identity = publish_identity(records->info_raw);
    if (!identity) return std::unexpected(std::move(identity.error()));
    // The text after a plus sign is build metadata: `1.2.0+5` is refused, `1.2.0` is not. The
    // parsed version is tested, and the error shows the raw text.
    if (!records->info.version.build.empty())
        return publish_failure(PublishError::VersionBuildMetadata{records->info_raw.version});
    auto license = publish_license(records->info_raw.license);
    if (!license) return std::unexpected(std::move(license.error()));
    auto kind = publish_metamodel_kind(records->meta_raw.metamodel);
    if (!kind) return std::unexpected(std::move(kind.error()));

    // Comes before the entry table is built and before any source is read through this reader.
    if (auto scanned = check_no_overlapping_entries(*zip, path); !scanned) return std::unexpected(scanned.error());
    auto entries = KparEntryTable::read(*zip, path);
    if (!entries) return std::unexpected(std::move(entries.error()));
    if (auto found = check_license_files(*license, *records->info_raw.license, *entries); !found)
        return std::unexpected(std::move(found.error()));
    auto symbols = symbols_by_file(records->meta);
    if (!symbols) return std::unexpected(std::move(symbols.error()));
    const SourceCheck check{*records->meta_raw.metamodel, *kind, *symbols};
    // Declared outside the loop so that all files draw on one allowance; a new one for each file
    // would multiply the limit by the number of files.
    UnpackBudget budget;
    for (const auto& [file, checksum] : *records->meta.checksum) {
        if (auto checked = check_source_file(*zip, check, *entries, file, checksum, budget); !checked)
            return std::unexpected(std::move(checked.error()));
    }
    // A missing readme only warns. If there is one, this call also marks it, without which it
    // would count as unexpected below; the changelog works the same way.
    if (!entries->mark_accounted("README.md"))
        platform::log::warn(log_targets::publish,
                            "KPAR does not contain a readme file README.md; it is\n{:21}recommended to provide it to "
                            "serve as introduction to users",
                            "");
    if (!entries->mark_accounted("CHANGELOG.md"))
        platform::log::warn(log_targets::publish,
                            "KPAR does not contain a changelog file CHANGELOG.md;\n{:9}it is recommended to provide it "
                            "to inform users of\n{:9}the changes between versions",
                            "", "");
    // The results are not needed, since `read_project_records` has already failed for an archive
    // lacking either file.
    entries->mark_accounted(".project.json");
    entries->mark_accounted(".meta.json");
    // Must follow every marking step: an entry not yet marked at this point is reported as
    // unexpected.
    if (auto left = entries->first_unaccounted()) return publish_failure(PublishError::UnexpectedFile{std::move(*left)});

    // The digest is taken from the same buffer that is handed to the upload, so the two agree even
    // if the file on disk changes afterwards.
    auto bytes = platform::fs::fs_read(path);
    if (!bytes) return publish_failure(PublishError::Io{std::move(bytes.error())});
    const std::string digest = platform::crypto::sha256_hex(*bytes);
    std::string metadata = publish_metadata_json(*identity, records->info_raw, digest);
    // The moves come last because the metadata was built from `identity` and the digest from
    // `bytes`.
    return PublishableKpar{std::move(identity->publisher), std::move(identity->name), records->info_raw.version,
                           std::move(metadata), std::make_shared<const std::string>(std::move(*bytes))};
}

} // namespace

// Copies the view once, as the steps and their errors take the path as a `std::string`.
std::expected<PublishableKpar, PublishError> validate_kpar_for_publish(std::string_view kpar_path) {
    return validate(std::string(kpar_path));
}

} // namespace bundra::operations
