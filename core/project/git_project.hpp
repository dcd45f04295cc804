#pragma once

#include "core/model/local_src_project_files.hpp"
#include "core/project/canonical_checksum.hpp"
#include "core/project/git_project_error.hpp"
#include "core/project/lock_source.hpp"
#include "core/project/stored_checksum.hpp"

#include "platform/fs/file.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/iri/git_url.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::project {

// A project in a remote git repository, cloned (history depth 1, the remote's default branch)
// into a private temporary directory the first time its files are needed, then read like a
// source directory. Files of the checkout are never read through links that leave it.
class GitProject {
public:
    using Error = GitProjectError;

    const platform::iri::GitUrl& url() const { return url_; }
    // The checkout's directory (canonical).
    const model::LocalSrcProject& project() const { return project_; }

    // The clone is present exactly when `.git` in the directory is a directory.
    std::expected<void, GitProjectError> ensure_clone() const;

    std::expected<model::ProjectFiles, GitProjectError> read_project() const;
    std::expected<std::optional<model::InterchangeProjectInfoRaw>, GitProjectError> read_info() const;
    std::expected<std::optional<model::InterchangeProjectMetadataRaw>, GitProjectError> read_meta() const;
    std::expected<std::optional<std::string>, GitProjectError> read_version() const;
    std::expected<std::optional<std::vector<model::InterchangeProjectUsageRaw>>, GitProjectError> read_usages() const;
    std::expected<platform::fs::File, GitProjectError> read_source(std::string_view path) const;
    // The repository URL as it was given, user information included, so that a lock made from it
    // clones the same repository with the same credentials; nothing is cloned.
    std::expected<std::vector<Source>, GitProjectError> lock_sources(const LockContext& context) const;
    std::expected<std::optional<StoredChecksum>, GitProjectError> stored_checksum_hex() const;
    std::expected<std::optional<std::string>, CanonicalizationError<GitProjectError>> checksum_canonical_hex() const;

private:
    friend std::expected<GitProject, GitProjectError> git_project_new(std::string_view url);
    GitProject(std::string url_text, platform::iri::GitUrl url, model::LocalSrcProject project,
               platform::fs::TempDir tmp_dir)
        : url_text_(std::move(url_text)), url_(std::move(url)), project_(std::move(project)),
          tmp_dir_(std::move(tmp_dir)) {}
    std::expected<void, GitProjectError> clone() const;
    std::expected<void, GitProjectError> check_project_files_inside() const;

    std::string url_text_;
    platform::iri::GitUrl url_;
    model::LocalSrcProject project_;
    platform::fs::TempDir tmp_dir_;
};

// Parses the URL and makes the project's directory; never touches the network.
std::expected<GitProject, GitProjectError> git_project_new(std::string_view url);

} // namespace bundra::project
