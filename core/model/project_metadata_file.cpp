#include "core/model/project_metadata_file.hpp"

#include "core/model/archive_entry_reader.hpp"
#include "core/model/project_file_path.hpp"
#include "core/model/project_metadata_json.hpp"

namespace bundra::model {

std::expected<std::optional<InterchangeProjectMetadataRaw>, KparRecordReadError>
read_project_meta_json(std::optional<std::string_view> project_root, platform::zip::ZipReader& archive) {
    return read_archive_json<InterchangeProjectMetadataRaw>(project_root, archive, kProjectMetaFileName,
                                                            &decode_project_metadata);
}

} // namespace bundra::model
