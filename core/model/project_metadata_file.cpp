/*
 * Connects raw project metadata to the disk and to opened archives. Each function supplies the
 * file name and a JSON callback, and the shared helpers do the file or archive work. Neither
 * direction validates the metadata, so a caller that needs checked values must convert them
 * itself.
 */
#include "core/model/project_metadata_file.hpp"

#include "core/model/archive_entry_reader.hpp"
#include "core/model/project_file_path.hpp"
#include "core/model/project_file_writer.hpp"
#include "core/model/project_metadata_json.hpp"

namespace bundra::model {

std::expected<void, ProjectError>
write_project_meta_file(std::string_view dir, const InterchangeProjectMetadataRaw& metadata, bool overwrite) {
    static constexpr ProjectFileTexts kTexts{"'.meta.json' already exists",
                                             "failed to serialize and write project metadata to `{}`"};
    // The callback only borrows the metadata, which the caller keeps alive for the length of this
    // call.
    return write_project_json_file(dir, kProjectMetaFileName, overwrite, kTexts,
                                   [&](platform::json::Writer& writer) { write_json(writer, metadata); });
}

std::expected<std::optional<InterchangeProjectMetadataRaw>, KparRecordReadError>
read_project_meta_json(std::optional<std::string_view> project_root, platform::zip::ZipReader& archive) {
    // The decoder has two overloads; the parameter type of read_archive_json selects the one that
    // fits.
    return read_archive_json<InterchangeProjectMetadataRaw>(project_root, archive, kProjectMetaFileName,
                                                            &decode_project_metadata);
}

} // namespace bundra::model
