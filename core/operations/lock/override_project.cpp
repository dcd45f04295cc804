/*
 * Completes the project interface of `OverrideProject` and tells the solver where such a project
 * comes from. The derived reads pass the object itself to the shared default helpers, while the
 * origin functions look at the kind of the wrapped source.
 */
#include "core/operations/lock/override_project.hpp"

namespace bundra::operations {

std::expected<std::optional<model::InterchangeProjectInfoRaw>, OverrideProject::Error>
OverrideProject::read_info() const {
    return project::default_read_info(*this);
}

std::expected<std::optional<model::InterchangeProjectMetadataRaw>, OverrideProject::Error>
OverrideProject::read_meta() const {
    return project::default_read_meta(*this);
}

std::expected<std::optional<std::string>, OverrideProject::Error> OverrideProject::read_version() const {
    return project::default_read_version(*this);
}

std::expected<std::optional<std::vector<model::InterchangeProjectUsageRaw>>, OverrideProject::Error>
OverrideProject::read_usages() const {
    return project::default_read_usages(*this);
}

// A failure has its own error type here, which can hold a read error of the project or one from
// forming the canonical checksum.
std::expected<std::optional<std::string>, project::CanonicalizationError<OverrideProject::Error>>
OverrideProject::checksum_canonical_hex() const {
    return project::canonical_checksum_async(*this);
}

} // namespace bundra::operations

namespace bundra::solve {

// A local archive gives nothing, though it is on disk, because it is a file and not a source
// directory.
std::optional<std::string> CandidateOrigin<operations::OverrideProject>::directory(const operations::OverrideProject& project) {
    using S = project::SourcedProject;
    const auto& kind = project.project().kind();
    if (const auto* src = std::get_if<S::LocalSrc>(&kind)) return src->project.project_path;
    if (const auto* editable = std::get_if<S::Editable>(&kind)) return editable->project.project.project_path;
    return std::nullopt;
}

// Written as a list of exceptions: a kind not named here counts as downloaded, which also holds
// for kinds added later.
bool CandidateOrigin<operations::OverrideProject>::is_downloaded(const operations::OverrideProject& project) {
    using S = project::SourcedProject;
    const auto& kind = project.project().kind();
    return !std::holds_alternative<S::Editable>(kind) && !std::holds_alternative<S::LocalSrc>(kind) &&
           !std::holds_alternative<S::LocalKpar>(kind);
}

} // namespace bundra::solve
