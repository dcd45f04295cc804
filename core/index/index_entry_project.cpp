#include "core/index/index_entry_project.hpp"

#include "core/index/fetch_json.hpp"

namespace bundra::index {
namespace {

template <class T>
std::expected<T, IndexEntryError> fetch_required(const project::RemoteFetcher& sender, const std::string& url) {
    auto value = fetch_json<T>(sender, url, FetchMode::RequirePresent);
    if (!value) return std::unexpected(IndexEntryError::Fetch{std::move(value.error())});
    return std::move(**value);
}

} // namespace

std::expected<IndexEntryProject, IndexEntryError>
IndexEntryProject::create(const platform::url::Url& kpar_url, platform::url::Url info_url, platform::url::Url meta_url,
                          std::shared_ptr<const CheckedVersionEntry> entry,
                          std::shared_ptr<const project::RemoteFetcher> sender) {
    auto archive = project::index_kpar_project_from_url(kpar_url, sender, entry->kpar_size, entry->kpar_digest);
    return IndexEntryProject(std::move(archive), std::move(entry), std::move(info_url), std::move(meta_url),
                             std::move(sender));
}

void IndexEntryProject::prefetch_files() const {
    if (fetched_ || failed_ahead_) return;
    sender_->prefetch(urls_->info_text, project::project_file_accept);
    sender_->prefetch(urls_->meta_text, project::project_file_accept);
}

// Both requests run together, yet their answers are taken in turn: `.project.json` first, and
// when it fails its error is reported and the `.meta.json` request is abandoned unread.
std::expected<const IndexEntryProject::Files*, IndexEntryError> IndexEntryProject::ensure_fetched() const {
    if (!records_ahead_.empty()) records_ahead_.write();
    if (fetched_) return &*fetched_;
    if (failed_ahead_) return std::unexpected(*std::exchange(failed_ahead_, std::nullopt));
    prefetch_files();
    auto info = fetch_required<model::InterchangeProjectInfoRaw>(*sender_, urls_->info_text);
    if (!info) {
        sender_->abandon_prefetch(urls_->meta_text);
        return std::unexpected(std::move(info.error()));
    }
    auto meta = fetch_required<model::InterchangeProjectMetadataRaw>(*sender_, urls_->meta_text);
    if (!meta) return std::unexpected(std::move(meta.error()));
    fetched_.emplace(std::move(*info), std::move(*meta));
    return &*fetched_;
}

bool IndexEntryProject::ask_files_ahead() const {
    if (fetched_ || failed_ahead_) return false;
    const std::string_view accept = project::project_file_accept;
    if (!sender_->starts_ahead(urls_->info_text, accept) || !sender_->prefetch(urls_->info_text, accept)) return false;
    return sender_->prefetch(urls_->meta_text, accept);
}

bool IndexEntryProject::read_files_answered_ahead() const {
    if (fetched_ || failed_ahead_) return true;
    if (!sender_->answered_ahead(urls_->info_text) || !sender_->answered_ahead(urls_->meta_text)) return false;
    const platform::log::RecordHold hold(records_ahead_);
    if (auto files = ensure_fetched(); !files) failed_ahead_.emplace(std::move(files.error()));
    return true;
}

std::expected<model::ProjectFiles, IndexEntryError> IndexEntryProject::read_project() const {
    auto files = ensure_fetched();
    if (!files) return std::unexpected(std::move(files.error()));
    return model::ProjectFiles((*files)->first, (*files)->second);
}

std::expected<std::optional<model::InterchangeProjectInfoRaw>, IndexEntryError> IndexEntryProject::read_info() const {
    auto files = ensure_fetched();
    if (!files) return std::unexpected(std::move(files.error()));
    return (*files)->first;
}

std::expected<std::optional<model::InterchangeProjectMetadataRaw>, IndexEntryError>
IndexEntryProject::read_meta() const {
    auto files = ensure_fetched();
    if (!files) return std::unexpected(std::move(files.error()));
    return (*files)->second;
}

std::expected<std::optional<std::string>, IndexEntryError> IndexEntryProject::read_version() const {
    return entry_->version.to_string();
}

std::expected<std::optional<std::vector<model::InterchangeProjectUsageRaw>>, IndexEntryError>
IndexEntryProject::read_usages() const {
    return entry_->usage;
}

std::expected<std::vector<project::Source>, IndexEntryError>
IndexEntryProject::lock_sources(const project::LockContext&) const {
    return std::vector<project::Source>{
        project::Source{project::Source::IndexKpar{archive_.url(), entry_->kpar_size, entry_->kpar_digest}}};
}

std::expected<std::optional<project::StoredChecksum>, IndexEntryError> IndexEntryProject::stored_checksum_hex() const {
    return project::StoredChecksum::kpar(entry_->kpar_digest);
}

std::expected<void, IndexEntryError> IndexEntryProject::verify_archive() const {
    auto verified = archive_.stored_checksum_hex();
    if (!verified) return std::unexpected(IndexEntryError::Downloaded{std::move(verified.error())});
    return {};
}

std::expected<platform::fs::File, IndexEntryError> IndexEntryProject::read_source(std::string_view path) const {
    auto file = archive_.read_source(path);
    if (!file) return std::unexpected(IndexEntryError::Downloaded{std::move(file.error())});
    return std::move(*file);
}

} // namespace bundra::index
