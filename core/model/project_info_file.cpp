/*
 * Connects project info to the disk and to opened archives. Structured writes and archive reads
 * hand a JSON callback to the shared file helpers, while the text replacement writes its input
 * without decoding it. Both ways of writing use the same failure texts.
 */
#include "core/model/project_info_file.hpp"

#include "core/model/archive_entry_reader.hpp"
#include "core/model/project_file_path.hpp"
#include "core/model/project_file_size.hpp"
#include "core/model/project_file_writer.hpp"
#include "core/model/project_info_json.hpp"

namespace bundra::model {

namespace {

// Shared by both writers, so a failed replacement reads like a failed write.
constexpr ProjectFileTexts kTexts{"`.project.json` already exists",
                                  "failed to serialize and write project info to `{}`"};

} // namespace

std::expected<void, ProjectError> write_project_info_file(std::string_view dir, const InterchangeProjectInfoRaw& info,
                                                          bool overwrite) {
    return write_project_json_file(dir, kProjectInfoFileName, overwrite, kTexts,
                                   [&](platform::json::Writer& writer) { write_json(writer, info); });
}

// Nothing here checks that the text is valid JSON or a valid project; that is left to the caller.
std::expected<void, ProjectError> replace_project_info_text(std::string_view dir, std::string_view text) {
    const std::string path = project_file_path(dir, kProjectInfoFileName);
    // The size in bytes is checked before the file is touched, so a refused text leaves the old
    // content in place.
    if (auto fits = check_project_file_size(path, text.size()); !fits) return std::unexpected(std::move(fits.error()));
    if (auto written = replace_file_content(path, text); !written)
        return std::unexpected(project_file_write_failure(kTexts, path, std::move(written.error())));
    return {};
}

std::expected<std::optional<InterchangeProjectInfoRaw>, KparRecordReadError>
read_project_info_json(std::optional<std::string_view> project_root, platform::zip::ZipReader& archive) {
    return read_archive_json<InterchangeProjectInfoRaw>(project_root, archive, kProjectInfoFileName,
                                                        &decode_project_info);
}

} // namespace bundra::model
