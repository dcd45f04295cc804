#include "core/model/local_src_project_files.hpp"

#include "core/model/project_file_limit.hpp"
#include "core/model/project_file_path.hpp"
#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/json/byte_source.hpp"

namespace bundra::model {
namespace {

namespace json = platform::json;
namespace fs = platform::fs;

// Nothing when the file's status cannot be had (a directory counts as present); otherwise the
// record decoded from the open file.
template <class Decoded>
ProjectResult<std::optional<Decoded>> read_project_file(std::string_view dir, std::string_view file_name,
                                                        json::Result<Decoded> (*decode)(json::ByteSource&)) {
    const std::string path = project_file_path(dir, file_name);
    if (!fs::fs_metadata(path)) return std::optional<Decoded>();
    auto file = fs::fs_open_file(path);
    if (!file) return std::unexpected(ProjectError(ProjectError::Io{std::move(file.error())}));
    json::FileSource source(*file, project_file_limit());
    auto decoded = decode(source);
    if (!decoded)
        return std::unexpected(ProjectError(ProjectError::Deserialize{std::string(file_name), decoded.error()}));
    return std::optional<Decoded>(std::move(*decoded));
}

ProjectResult<void> check_expectations(const LocalSrcProject& project, const InterchangeProjectInfoRaw& info) {
    if (project.expected_publisher && *project.expected_publisher != info.publisher)
        return std::unexpected(
            ProjectError(ProjectError::PublisherMismatch{*project.expected_publisher, info.publisher}));
    if (project.expected_name && *project.expected_name != info.name)
        return std::unexpected(ProjectError(ProjectError::NameMismatch{*project.expected_name, info.name}));
    return {};
}

} // namespace

ProjectResult<ProjectFiles> read_local_src_project(const LocalSrcProject& project) {
    auto info =
        read_project_file<InterchangeProjectInfoRaw>(project.project_path, kProjectInfoFileName, &decode_project_info);
    if (!info) return std::unexpected(std::move(info.error()));
    if (*info) {
        if (auto checked = check_expectations(project, **info); !checked) return std::unexpected(checked.error());
    }
    auto meta = read_project_file<InterchangeProjectMetadataRaw>(project.project_path, kProjectMetaFileName,
                                                                 &decode_project_metadata);
    if (!meta) return std::unexpected(std::move(meta.error()));
    return ProjectFiles(std::move(*info), std::move(*meta));
}

ProjectResult<std::optional<InterchangeProjectInfoRaw>> local_project_read_info(const LocalSrcProject& project) {
    auto files = read_local_src_project(project);
    if (!files) return std::unexpected(std::move(files.error()));
    return std::move(files->first);
}

ProjectResult<std::optional<std::vector<InterchangeProjectUsageRaw>>>
local_project_read_usages(const LocalSrcProject& project) {
    auto info = local_project_read_info(project);
    if (!info) return std::unexpected(std::move(info.error()));
    if (!*info) return std::nullopt;
    return std::move((*info)->usage);
}

ProjectResult<std::optional<std::string>> local_project_read_version(const LocalSrcProject& project) {
    auto info = local_project_read_info(project);
    if (!info) return std::unexpected(std::move(info.error()));
    if (!*info) return std::nullopt;
    return std::move((*info)->version);
}

} // namespace bundra::model
