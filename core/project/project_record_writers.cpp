/*
 * Binds the general project-file writer to the two records of a project, giving each its file
 * name, its texts and its JSON serialiser. The two `write_` functions produce the file from a
 * model value and can refuse to overwrite. `replace_project_info_text` instead takes finished
 * text, so it skips the serialiser and makes the size check and the error conversion itself.
 */
#include "core/project/project_record_writers.hpp"

#include "core/model/project_file_path.hpp"
#include "core/model/project_file_size.hpp"
#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "core/project/project_file_writer.hpp"

namespace bundra::project {
namespace {

constexpr ProjectFileTexts kProjectInfoTexts{"`.project.json` already exists",
                                             "failed to serialize and write project info to `{}`"};
constexpr ProjectFileTexts kProjectMetaTexts{"'.meta.json' already exists",
                                             "failed to serialize and write project metadata to `{}`"};

} // namespace

std::expected<void, model::ProjectError>
write_project_info_file(std::string_view dir, const model::InterchangeProjectInfoRaw& info, bool overwrite,
                        ProjectFileFlush flush) {
    // The callback borrows `info` by reference, so it may only run while this call lasts.
    return write_project_json_file(
        dir, model::kProjectInfoFileName, overwrite, kProjectInfoTexts,
        [&](platform::json::Writer& writer) { model::write_json(writer, info); }, flush);
}

// Always overwrites, and does not parse `text`: the caller answers for it being a valid record.
std::expected<void, model::ProjectError> replace_project_info_text(std::string_view dir, std::string_view text) {
    const std::string path = model::project_file_path(dir, model::kProjectInfoFileName);
    // Checked before the replacement, so that a text that is too large leaves the old file as it
    // was.
    if (auto fits = model::check_project_file_size(path, text.size()); !fits)
        return std::unexpected(std::move(fits.error()));
    if (auto written = replace_file_content(path, text); !written)
        return std::unexpected(project_file_write_failure(kProjectInfoTexts, path, std::move(written.error())));
    return {};
}

std::expected<void, model::ProjectError>
write_project_meta_file(std::string_view dir, const model::InterchangeProjectMetadataRaw& metadata, bool overwrite,
                        ProjectFileFlush flush) {
    return write_project_json_file(
        dir, model::kProjectMetaFileName, overwrite, kProjectMetaTexts,
        [&](platform::json::Writer& writer) { model::write_json(writer, metadata); }, flush);
}

} // namespace bundra::project
