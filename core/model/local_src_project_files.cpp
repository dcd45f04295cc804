/*
 * Reads a source project's info and metadata files from its directory. `read_local_src_project`
 * opens and decodes both through `read_project_file`, checking the expected publisher and name in
 * between. The narrower readers are layered on it: usages and version come from the info, and the
 * info from the full read. An absent file is an empty optional, while an error means that a file
 * is there but unusable or does not match.
 */
#include "core/model/local_src_project_files.hpp"

#include "core/model/project_file_limit.hpp"
#include "core/model/project_file_path.hpp"
#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "platform/fs/read_through_links.hpp"
#include "platform/json/byte_source.hpp"
#include "platform/json/json_error.hpp"

#include <cerrno>

namespace bundra::model {
namespace {

namespace json = platform::json;
namespace fs = platform::fs;

// Nothing when the file is not there (a link within the roots that dangles included); otherwise
// the record decoded from the open file.
template <class Decoded>
ProjectResult<std::optional<Decoded>> read_project_file(std::string_view dir, std::string_view file_name,
                                                        json::Result<Decoded> (*decode)(json::ByteSource&),
                                                        ProjectRootsOf roots_of) {
    const std::string path = project_file_path(dir, file_name);
    // The roots are passed as a callback, so `roots_of` runs only if the opening asks for them.
    auto file = fs::fs_open_file_through_links(path, [&] { return roots_of(dir); });
    if (!file) {
        const auto& error = file.error().error();
        // `NotADirectory` counts as absent too: a plain file stands where a directory is expected,
        // so no record can lie below it.
        if (error.kind() == platform::ErrorKind::NotFound || error.kind() == platform::ErrorKind::NotADirectory)
            return std::optional<Decoded>();
        // A directory of that name is present but holds no record, as its decoding would say.
        if (error.raw_os_error() == EISDIR)
            return std::unexpected(ProjectError(ProjectError::Deserialize{
                std::string(file_name), json::Error::io(platform::make_error<platform::MessageError>(error.to_string()))}));
        // Other failures, such as a denied permission, are reported so that they are not mistaken
        // for a missing file.
        return std::unexpected(ProjectError(ProjectError::Io{std::move(file.error())}));
    }
    // Decodes from the handle opened above, so the path is not resolved a second time.
    json::FileSource source(*file, project_file_limit());
    auto decoded = decode(source);
    if (!decoded)
        return std::unexpected(ProjectError(ProjectError::Deserialize{std::string(file_name), decoded.error()}));
    return std::optional<Decoded>(std::move(*decoded));
}

// An expectation that is not set accepts any value. The publisher is compared first, so when both
// differ only its mismatch is reported.
ProjectResult<void> check_expectations(const LocalSrcProject& project, const InterchangeProjectInfoRaw& info) {
    if (project.expected_publisher && *project.expected_publisher != info.publisher)
        return std::unexpected(
            ProjectError(ProjectError::PublisherMismatch{*project.expected_publisher, info.publisher}));
    if (project.expected_name && *project.expected_name != info.name)
        return std::unexpected(ProjectError(ProjectError::NameMismatch{*project.expected_name, info.name}));
    return {};
}

} // namespace

// Has the shape in which `roots_of` is called: one directory in, a list of roots out, here just
// that directory.
std::vector<std::string> project_dir_only(std::string_view project_dir) { return {std::string(project_dir)}; }

ProjectResult<ProjectFiles> read_local_src_project(const LocalSrcProject& project, ProjectRootsOf roots_of) {
    auto info = read_project_file<InterchangeProjectInfoRaw>(project.project_path, kProjectInfoFileName,
                                                             &decode_project_info, roots_of);
    if (!info) return std::unexpected(std::move(info.error()));
    // Without an info file there is nothing to compare, so expectations go unchecked and the read
    // still succeeds. A mismatch returns before the metadata is opened and hides any fault in it.
    if (*info) {
        if (auto checked = check_expectations(project, **info); !checked) return std::unexpected(checked.error());
    }
    auto meta = read_project_file<InterchangeProjectMetadataRaw>(project.project_path, kProjectMetaFileName,
                                                                 &decode_project_metadata, roots_of);
    if (!meta) return std::unexpected(std::move(meta.error()));
    // Two empty optionals are a valid result; callers must test each before use.
    return ProjectFiles(std::move(*info), std::move(*meta));
}

ProjectResult<std::optional<InterchangeProjectInfoRaw>> local_project_read_info(const LocalSrcProject& project,
                                                                                ProjectRootsOf roots_of) {
    // Reads the metadata file as well, so a malformed one makes this call fail, and with it the
    // usage and version readers, although only the info is returned.
    auto files = read_local_src_project(project, roots_of);
    if (!files) return std::unexpected(std::move(files.error()));
    return std::move(files->first);
}

ProjectResult<std::optional<std::vector<InterchangeProjectUsageRaw>>>
local_project_read_usages(const LocalSrcProject& project, ProjectRootsOf roots_of) {
    auto info = local_project_read_info(project, roots_of);
    if (!info) return std::unexpected(std::move(info.error()));
    // The outer result reports errors and the inner optional reports absence: no info file gives
    // nothing, not an error.
    if (!*info) return std::nullopt;
    return std::move((*info)->usage);
}

ProjectResult<std::optional<std::string>> local_project_read_version(const LocalSrcProject& project,
                                                                     ProjectRootsOf roots_of) {
    auto info = local_project_read_info(project, roots_of);
    if (!info) return std::unexpected(std::move(info.error()));
    // Nothing here means the info file is absent; a failed read has already returned above.
    if (!*info) return std::nullopt;
    return std::move((*info)->version);
}

} // namespace bundra::model
