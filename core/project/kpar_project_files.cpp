/*
 * Reads the two JSON project files out of an opened archive and decodes them into records. The
 * public functions obtain a zip reader from the archive and pass it to read_info or read_meta,
 * which pair a file name with its decoder for the shared read_member_json. A missing member is a
 * success holding an empty optional; errors are kept for a reader that cannot be had and for a
 * member that cannot be read or decoded.
 */
#include "core/project/kpar_project_files.hpp"

#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"

namespace bundra::project {
namespace {

constexpr std::string_view info_file = ".project.json";
constexpr std::string_view meta_file = ".meta.json";

template <class Record>
using Decoder = platform::json::Result<Record> (*)(std::string_view);

template <class Record>
std::expected<std::optional<Record>, LocalKparError> read_member_json(const KparArchive& archive,
                                                                      platform::zip::ZipReader& zip,
                                                                      std::string_view file, Decoder<Record> decode) {
    const std::string name = archive.member_name(file);
    const auto index = zip.find(name);
    if (!index) return std::optional<Record>();
    auto text = zip.read_to_string(*index, archive.limits().project_file_bytes);
    if (!text) {
        // Exceeding the size limit is reported as FileMeta, without a member name; other read
        // failures go out as NamedFileMeta with the name that was searched for.
        if (text.error().kind() == platform::zip::ZipError::Kind::TooLarge)
            return std::unexpected(LocalKparError::Zip{ZipArchiveError::FileMeta{text.error()}});
        return std::unexpected(LocalKparError::Zip{ZipArchiveError::NamedFileMeta{name, text.error()}});
    }
    auto record = decode(*text);
    // The error carries the bare file name, such as `.meta.json`, not the member name used for the
    // lookup.
    if (!record) return std::unexpected(LocalKparError::Deserialize{std::string(file), record.error()});
    return std::optional<Record>(std::move(*record));
}

std::expected<KparInfo, LocalKparError> read_info(const KparArchive& archive, platform::zip::ZipReader& zip) {
    return read_member_json<model::InterchangeProjectInfoRaw>(archive, zip, info_file, &model::decode_project_info);
}

std::expected<KparMeta, LocalKparError> read_meta(const KparArchive& archive, platform::zip::ZipReader& zip) {
    return read_member_json<model::InterchangeProjectMetadataRaw>(archive, zip, meta_file,
                                                                  &model::decode_project_metadata);
}

} // namespace

std::expected<KparInfo, LocalKparError> kpar_read_info_file(const KparArchive& archive) {
    auto zip = archive.zip();
    if (!zip) return std::unexpected(zip.error());
    return read_info(archive, **zip);
}

std::expected<KparMeta, LocalKparError> kpar_read_meta_file(const KparArchive& archive) {
    auto zip = archive.zip();
    if (!zip) return std::unexpected(zip.error());
    return read_meta(archive, **zip);
}

std::expected<KparProjectFiles, LocalKparError> kpar_read_project_files(const KparArchive& archive) {
    auto zip = archive.zip();
    if (!zip) return std::unexpected(zip.error());
    auto info = read_info(archive, **zip);
    if (!info) return std::unexpected(info.error());
    // Reached also when `.project.json` is absent, since only a failure returns early; the result
    // may therefore hold both records, one or neither.
    auto meta = read_meta(archive, **zip);
    if (!meta) return std::unexpected(meta.error());
    return KparProjectFiles{std::move(*info), std::move(*meta)};
}

} // namespace bundra::project
