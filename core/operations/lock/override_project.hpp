#pragma once

#include "core/project/canonical_checksum.hpp"
#include "core/project/sourced_project.hpp"
#include "core/solve/candidate_origin.hpp"

#include <memory>

namespace bundra::operations {

// One project made from one source of a `project` entry of `bundra.toml`. Shared, so that every
// resolution of an identifier hands out the same project (and its downloads and clones).
class OverrideProject {
public:
    using Error = project::SourcedProjectError;

    explicit OverrideProject(project::SourcedProject project)
        : project_(std::make_shared<const project::SourcedProject>(std::move(project))) {}

    const project::SourcedProject& project() const { return *project_; }

    std::expected<model::ProjectFiles, Error> read_project() const { return project_->read_project(); }
    std::expected<std::optional<model::InterchangeProjectInfoRaw>, Error> read_info() const;
    std::expected<std::optional<model::InterchangeProjectMetadataRaw>, Error> read_meta() const;
    std::expected<project::SourcedSourceReader, Error> read_source(std::string_view path) const {
        return project_->read_source(path);
    }
    std::expected<std::vector<project::Source>, Error> lock_sources(const project::LockContext& context) const {
        return project_->lock_sources(context);
    }
    std::expected<std::optional<project::StoredChecksum>, Error> stored_checksum_hex() const {
        return project_->stored_checksum_hex();
    }
    std::expected<std::optional<std::string>, Error> read_version() const;
    std::expected<std::optional<std::vector<model::InterchangeProjectUsageRaw>>, Error> read_usages() const;
    std::expected<std::optional<std::string>, project::CanonicalizationError<Error>> checksum_canonical_hex() const;

private:
    std::shared_ptr<const project::SourcedProject> project_;
};

} // namespace bundra::operations

namespace bundra::solve {

// A source directory (plain or editable) has a directory; every other source has one version.
// Remote, index and git sources are downloads, so they may not name local usages.
template <>
struct CandidateOrigin<operations::OverrideProject> {
    static std::optional<std::string> directory(const operations::OverrideProject& project);
    static bool may_offer_multiple_versions(const operations::OverrideProject&) { return false; }
    static bool is_downloaded(const operations::OverrideProject& project);
};

} // namespace bundra::solve
