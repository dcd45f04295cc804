/*
 * Turns a git URL into a project held in a temporary directory and fills that directory by init,
 * fetch and checkout when a read first needs it. `read_project` and `read_source` both pass
 * through `ensure_clone`, then look for files under the canonical path of the same directory.
 * Errors of the checked-out tree are converted to `GitProjectError` on the way out. Lock sources
 * come from the URL text alone and need no clone.
 */
#include "core/project/git_project.hpp"

#include "core/project/checkout_path.hpp"
#include "core/project/git_fetch_credentials.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/git/git_client.hpp"

namespace bundra::project {

namespace {

GitProjectError local_failure(ProjectError error) { return internal_error_from_project_error(std::move(error)); }

// A failed project read already carries a `GitProjectError` and passes through unchanged. A file
// that failed while being read becomes a `ReadFile` I/O error that keeps its path.
GitProjectError checksum_failure(CanonicalizationError<GitProjectError> error) {
    using Failure = CanonicalizationError<GitProjectError>;
    if (auto* read = std::get_if<Failure::ProjectRead>(&error.variant())) return read->error;
    // `std::get` throws on an alternative other than `FileRead`, so a further kind of failure
    // would need its own branch above.
    const auto& file = std::get<Failure::FileRead>(error.variant());
    return local_failure(model::ProjectError::Io{
        platform::fs::FsIoError(platform::fs::FsIoError::Kind::ReadFile, file.path, file.error)});
}

} // namespace

std::expected<GitProject, GitProjectError> git_project_new(std::string_view url) {
    auto tmp_dir = platform::fs::TempDir::create();
    if (!tmp_dir) return std::unexpected(local_failure(model::ProjectError::Io{tmp_dir.error()}));
    auto parsed = platform::iri::parse_git_url(url);
    if (!parsed)
        return std::unexpected(GitProjectError::UrlParse{
            std::string(url), platform::make_error<platform::iri::GitUrlError>(std::move(parsed.error()))});
    // The directory must exist before its path can be made canonical, and the path must be taken
    // before `tmp_dir` is moved into the project below.
    auto canonical = platform::fs::fs_canonicalize(tmp_dir->path());
    if (!canonical) return std::unexpected(local_failure(model::ProjectError::Io{canonical.error()}));
    model::LocalSrcProject project{std::move(*canonical)};
    // The project takes over the temporary directory, because `project_` holds only its path and
    // the files must last as long as the project does.
    return GitProject(std::string(url), std::move(*parsed), std::move(project), std::move(*tmp_dir));
}

// The three steps build on each other: the fetch needs the repository that `init` makes, and the
// checkout needs what was fetched. The first failure ends the run and is reported under its own
// step. Credentials go to the fetch as a separate argument, and the errors name the URL by its
// display text.
std::expected<void, GitProjectError> GitProject::clone() const {
    const platform::git::GitClient git;
    const std::string& dir = tmp_dir_.path();
    if (auto made = git.init(dir); !made)
        return std::unexpected(GitProjectError::Clone{url_.display(), made.error().message});
    if (auto fetched = git.fetch_head_shallow(dir, url_.transport_text(), git_fetch_credentials(url_)); !fetched)
        return std::unexpected(GitProjectError::Fetch{url_.display(), fetched.error().message});
    if (auto checked_out = git.checkout_fetched(dir); !checked_out)
        return std::unexpected(GitProjectError::Checkout{dir, checked_out.error().message});
    return {};
}

std::expected<void, GitProjectError> GitProject::ensure_clone() const {
    const std::string git_dir = platform::fs::join(tmp_dir_.path(), ".git");
    // A test that itself fails counts as no clone, so cloning is tried and reports its own error.
    if (platform::fs::fs_is_dir(git_dir).value_or(false)) return {};
    auto cloned = clone();
    // A half-made clone must not pass for a finished one at the next `.git` test.
    if (!cloned) (void)platform::fs::fs_remove_dir(git_dir);
    return cloned;
}

std::expected<void, GitProjectError> GitProject::check_project_files_inside() const {
    // Only a refused path fails here; a missing or unreadable file is the read's to report.
    for (std::string_view file : {".project.json", ".meta.json"}) {
        // The opened file is dropped at once, as only the kind of failure matters here.
        auto opened = open_checkout_file(project_.project_path, file);
        if (!opened && std::holds_alternative<ProjectError::Path>(opened.error().variant()))
            return std::unexpected(local_failure(opened.error()));
    }
    return {};
}

std::expected<model::ProjectFiles, GitProjectError> GitProject::read_project() const {
    if (auto cloned = ensure_clone(); !cloned) return std::unexpected(cloned.error());
    // This has to follow the clone: in a directory still empty both files would be missing, which
    // the check lets pass.
    if (auto inside = check_project_files_inside(); !inside) return std::unexpected(inside.error());
    auto files = model::read_local_src_project(project_);
    if (!files) return std::unexpected(local_failure(ProjectError(std::move(files.error()))));
    return std::move(*files);
}

std::expected<std::optional<model::InterchangeProjectInfoRaw>, GitProjectError> GitProject::read_info() const {
    return default_read_info(*this);
}

std::expected<std::optional<model::InterchangeProjectMetadataRaw>, GitProjectError> GitProject::read_meta() const {
    return default_read_meta(*this);
}

std::expected<std::optional<std::string>, GitProjectError> GitProject::read_version() const {
    return default_read_version(*this);
}

std::expected<std::optional<std::vector<model::InterchangeProjectUsageRaw>>, GitProjectError>
GitProject::read_usages() const {
    return default_read_usages(*this);
}

std::expected<platform::fs::File, GitProjectError> GitProject::read_source(std::string_view path) const {
    if (auto cloned = ensure_clone(); !cloned) return std::unexpected(cloned.error());
    // Unlike the check in `read_project`, each failure counts here, a missing file as well as a
    // refused path.
    auto file = open_checkout_file(project_.project_path, path);
    if (!file) return std::unexpected(local_failure(file.error()));
    return std::move(*file);
}

std::expected<std::vector<Source>, GitProjectError> GitProject::lock_sources(const LockContext&) const {
    return std::vector<Source>{Source{Source::RemoteGit{url_text_}}};
}

std::expected<std::optional<std::string>, CanonicalizationError<GitProjectError>>
GitProject::checksum_canonical_hex() const {
    return canonical_checksum_async(*this);
}

// A success here holds a checksum in spite of the optional in the return type: a project that
// yields none is reported as `MissingInfoMeta`.
std::expected<std::optional<StoredChecksum>, GitProjectError> GitProject::stored_checksum_hex() const {
    auto checksum = checksum_canonical_hex();
    if (!checksum) return std::unexpected(checksum_failure(std::move(checksum.error())));
    if (!*checksum) return std::unexpected(local_failure(ProjectError::MissingInfoMeta{}));
    return StoredChecksum::project(std::move(**checksum));
}

} // namespace bundra::project
