/*
 * Reads a workspace file in two stages: the JSON is decoded into records whose IRIs are still
 * plain text, then validation builds the same records over parsed IRIs. Constant record tables
 * drive the decoding, the outer one calling the decoders of the inner ones. Opening, decoding and
 * validating each map their failure to a separate kind of `WorkspaceFileError`, and a workspace is
 * returned only when all three succeed.
 */
#include "core/config/workspace_file.hpp"

#include "core/config/log_targets.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/read_through_links.hpp"
#include "platform/json/json_decode.hpp"
#include "platform/json/json_record.hpp"
#include "platform/log/logger.hpp"

#include <algorithm>
#include <array>

namespace bundra::config {
namespace {

namespace json = platform::json;

using ProjectRaw = WorkspaceProjectInfoG<std::string>;
using MetaRaw = WorkspaceMetaG<std::string>;

const json::Record<ProjectRaw> kProjectRecord("WorkspaceProjectInfoG", {json::required("path", &ProjectRaw::path),
                                                                        json::required("iris", &ProjectRaw::iris)});

const json::Record<MetaRaw> kMetaRecord("WorkspaceMetaG", {json::optional("metamodel", &MetaRaw::metamodel)});

json::Result<std::vector<ProjectRaw>> decode_projects(json::Decoder& d) {
    return json::decode_list<ProjectRaw>(d, [](json::Decoder& e) { return kProjectRecord.decode(e); });
}

// An explicit `null` gives an empty optional. It has to be tested before the record decoder runs,
// since that one expects a record.
json::Result<std::optional<MetaRaw>> decode_meta(json::Decoder& d) {
    auto is_null = d.null();
    if (!is_null) return std::unexpected(is_null.error());
    if (*is_null) return std::optional<MetaRaw>();
    auto meta = kMetaRecord.decode(d);
    if (!meta) return std::unexpected(meta.error());
    return std::optional<MetaRaw>(std::move(*meta));
}

const json::Record<WorkspaceInfoRaw>
    kInfoRecord("WorkspaceInfoG", {json::required("projects", &WorkspaceInfoRaw::projects, decode_projects),
                                   json::optional("meta", &WorkspaceInfoRaw::meta, decode_meta)});

// The metamodels of release 20250201 that the KerML and SysML v2 standards define.
constexpr std::array<std::string_view, 2> kKnownMetamodels = {
    "https://www.omg.org/spec/SysML/20250201",
    "https://www.omg.org/spec/KerML/20250201",
};

std::expected<platform::iri::Iri, WorkspaceValidationError> checked_iri(std::string text) {
    // The text is handed over without a move, so that on failure it is still there to be moved
    // into the error.
    auto iri = platform::iri::Iri::parse(text);
    if (!iri) return std::unexpected(WorkspaceValidationError(std::move(text), std::move(iri.error())));
    return std::move(*iri);
}

std::expected<std::vector<WorkspaceProjectInfoG<platform::iri::Iri>>, WorkspaceValidationError>
validate_projects(std::vector<ProjectRaw> raw) {
    std::vector<WorkspaceProjectInfoG<platform::iri::Iri>> projects;
    projects.reserve(raw.size());
    for (auto& project : raw) {
        WorkspaceProjectInfoG<platform::iri::Iri> validated{std::move(project.path), {}};
        validated.iris.reserve(project.iris.size());
        for (auto& text : project.iris) {
            auto iri = checked_iri(std::move(text));
            // The first bad IRI drops the projects validated so far; no partial list is returned.
            if (!iri) return std::unexpected(std::move(iri.error()));
            validated.iris.push_back(std::move(*iri));
        }
        projects.push_back(std::move(validated));
    }
    return projects;
}

std::expected<std::optional<platform::iri::Iri>, WorkspaceValidationError>
validate_metamodel(std::optional<std::string> text) {
    // Leaving the metamodel out is valid and causes no warning.
    if (!text) return std::nullopt;
    // The comparison is on the exact text, so a known address with a slash added at the end counts
    // as unknown. It must come before the move below, which gives the text away. An unknown
    // metamodel still has to parse as an IRI.
    if (std::ranges::find(kKnownMetamodels, *text) == kKnownMetamodels.end())
        platform::log::warn(log_targets::workspace, "workspace uses an unknown metamodel `{}`", *text);
    auto iri = checked_iri(std::move(*text));
    if (!iri) return std::unexpected(std::move(iri.error()));
    return std::optional<platform::iri::Iri>(std::move(*iri));
}

} // namespace

std::expected<WorkspaceInfo, WorkspaceValidationError> validate_workspace_info(WorkspaceInfoRaw raw) {
    auto projects = validate_projects(std::move(raw.projects));
    // Projects are settled before the metamodel, so with a bad IRI in both places the project's
    // one is reported and no metamodel warning is logged.
    if (!projects) return std::unexpected(std::move(projects.error()));
    WorkspaceInfo info{std::move(*projects), std::nullopt};
    // No `meta` leaves the field empty, while a `meta` without a metamodel gives a record that is
    // present but holds nothing. Callers can tell the two apart.
    if (!raw.meta) return info;
    auto metamodel = validate_metamodel(std::move(raw.meta->metamodel));
    if (!metamodel) return std::unexpected(std::move(metamodel.error()));
    info.meta = WorkspaceMetaG<platform::iri::Iri>{std::move(*metamodel)};
    return info;
}

std::expected<LocalWorkspace, WorkspaceFileError> read_workspace_file(std::string root) {
    std::string file_path = platform::fs::join(root, kWorkspaceFileName);
    // The workspace's own file: a link in its name may lead only within the workspace.
    auto file = platform::fs::fs_open_file_through_links(file_path, [&] { return std::vector<std::string>{root}; });
    if (!file) return std::unexpected(WorkspaceFileError::io(std::move(file.error())));
    json::FileSource source(*file);
    auto raw = json::decode(source, [](json::Decoder& d) { return kInfoRecord.decode(d); });
    if (!raw)
        return std::unexpected(WorkspaceFileError::deserialize(WorkspaceDeserializationError(std::move(raw.error()))));
    auto info = validate_workspace_info(std::move(*raw));
    // Of the three failures only this one is handed the file path, because a validation error by
    // itself holds just the offending text and the parser's error.
    if (!info) return std::unexpected(WorkspaceFileError::validation(std::move(file_path), std::move(info.error())));
    return LocalWorkspace{std::move(root), std::move(*info)};
}

} // namespace bundra::config
