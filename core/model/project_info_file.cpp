#include "core/model/project_info_file.hpp"

#include "core/model/archive_entry_reader.hpp"
#include "core/model/project_file_path.hpp"
#include "core/model/project_info_json.hpp"

namespace bundra::model {

std::expected<std::optional<InterchangeProjectInfoRaw>, KparRecordReadError>
read_project_info_json(std::optional<std::string_view> project_root, platform::zip::ZipReader& archive) {
    return read_archive_json<InterchangeProjectInfoRaw>(project_root, archive, kProjectInfoFileName,
                                                        &decode_project_info);
}

} // namespace bundra::model
