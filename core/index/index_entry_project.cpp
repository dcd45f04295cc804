/*
 * Serves one published version of a project: version, usages and checksum come from the entry in
 * memory, the rest from two JSON files and an archive reached through one sender. `made` builds
 * the URLs and the archive object on first need, and the reads of the two files pass through
 * `ensure_fetched`, which keeps them once both have arrived. Reading ahead goes from
 * `ask_files_ahead` or `prefetch_files` to `read_files_answered_ahead`, whose outcome and log
 * records wait for the next read. These const methods change the shared state without a lock, so
 * one project must not be used by two threads at once.
 */
#include "core/index/index_entry_project.hpp"

#include "core/index/fetch_json.hpp"

namespace bundra::index {
namespace {

template <class T>
std::expected<T, IndexEntryError> fetch_required(const project::RemoteFetcher& sender, const std::string& url) {
    // The result is an optional inside an expected. `RequirePresent` turns an absent file into an
    // error, so once the expected holds a value the second dereference finds one too.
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
    // The default initializers of `State` work out `info_text` and `meta_text` from the two URLs
    // given here. `where_` may stay null, since `made` returns a state that exists before it looks
    // at `where_`.
    std::unique_ptr<State> state(new State{std::move(archive), std::move(info_url), std::move(meta_url)});
    return IndexEntryProject(std::move(entry), nullptr, std::move(sender), std::move(state));
}

std::expected<IndexEntryProject, IndexProtocolError>
IndexEntryProject::under(std::shared_ptr<const FilesRoot> where, std::shared_ptr<const CheckedVersionEntry> entry,
                         std::shared_ptr<const project::RemoteFetcher> sender) {
    // This check is what lets `made` dereference the version's URLs unchecked later on, so it must
    // come before the project exists.
    if (const std::string version = entry->version.to_string(); !is_safe_version_component(version))
        return std::unexpected(IndexProtocolError::UnsafeVersion{version});
    return IndexEntryProject(std::move(entry), std::move(where), std::move(sender), nullptr);
}

// The version was found a safe path component when the project was made, so its URLs are made.
IndexEntryProject::State& IndexEntryProject::made() const {
    if (state_) return *state_;
    auto files = *index_version_file_urls(where_->root, where_->project, entry_->version.to_string());
    // The sender is copied, not moved, because the project still needs it for the two JSON files.
    auto archive = project::index_kpar_project_from_url(files.kpar, sender_, entry_->kpar_size, entry_->kpar_digest);
    state_.reset(new State{std::move(archive), std::move(files.info), std::move(files.meta)});
    return *state_;
}

void IndexEntryProject::prefetch_files() const {
    const State& state = made();
    // A failure read ahead still has to be reported by the next read; until then a new request
    // would have no reader.
    if (state.fetched || state.failed_ahead) return;
    sender_->prefetch(state.info_text, project::project_file_accept);
    sender_->prefetch(state.meta_text, project::project_file_accept);
}

// Both requests run together, yet their answers are taken in turn: `.project.json` first, and
// when it fails its error is reported and the `.meta.json` request is abandoned unread.
std::expected<const IndexEntryProject::Files*, IndexEntryError> IndexEntryProject::ensure_fetched() const {
    State& state = made();
    // Records held back by a read ahead are written before its result is handed out, whether that
    // was a success or a failure.
    if (!state.records_ahead.empty()) state.records_ahead.write();
    if (state.fetched) return &*state.fetched;
    // The exchange empties the slot, so the failure is reported once and the read after it fetches
    // both files again.
    if (state.failed_ahead) return std::unexpected(*std::exchange(state.failed_ahead, std::nullopt));
    prefetch_files();
    auto info = fetch_required<model::InterchangeProjectInfoRaw>(*sender_, state.info_text);
    if (!info) {
        sender_->abandon_prefetch(state.meta_text);
        return std::unexpected(std::move(info.error()));
    }
    auto meta = fetch_required<model::InterchangeProjectMetadataRaw>(*sender_, state.meta_text);
    if (!meta) return std::unexpected(std::move(meta.error()));
    state.fetched.emplace(std::move(*info), std::move(*meta));
    return &*state.fetched;
}

// The first refusal ends the sequence, so false can leave the `.project.json` request running
// without its partner. False is also the answer when the files are already read or a failure is
// waiting.
bool IndexEntryProject::ask_files_ahead() const {
    const State& state = made();
    if (state.fetched || state.failed_ahead) return false;
    const std::string_view accept = project::project_file_accept;
    if (!sender_->starts_ahead(state.info_text, accept) || !sender_->prefetch(state.info_text, accept)) return false;
    return sender_->prefetch(state.meta_text, accept);
}

bool IndexEntryProject::read_files_answered_ahead() const {
    State& state = made();
    if (state.fetched || state.failed_ahead) return true;
    // Both answers must be in, or `ensure_fetched` would wait for the missing one.
    if (!sender_->answered_ahead(state.info_text) || !sender_->answered_ahead(state.meta_text)) return false;
    // While the hold lives, log records of this read collect in `records_ahead` instead of
    // appearing before their turn.
    const platform::log::RecordHold hold(state.records_ahead);
    if (auto files = ensure_fetched(); !files) state.failed_ahead.emplace(std::move(files.error()));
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
        project::Source{project::Source::IndexKpar{archive().url(), entry_->kpar_size, entry_->kpar_digest}}};
}

std::expected<std::optional<project::StoredChecksum>, IndexEntryError> IndexEntryProject::stored_checksum_hex() const {
    return project::StoredChecksum::kpar(entry_->kpar_digest);
}

std::expected<void, IndexEntryError> IndexEntryProject::verify_archive() const {
    // Asking the archive itself for its checksum makes it download and check its content. The
    // value is dropped, as only success or failure matters here; `stored_checksum_hex` of this
    // class would merely repeat the entry's digest.
    auto verified = archive().stored_checksum_hex();
    if (!verified) return std::unexpected(IndexEntryError::Downloaded{std::move(verified.error())});
    return {};
}

std::expected<platform::fs::File, IndexEntryError> IndexEntryProject::read_source(std::string_view path) const {
    auto file = archive().read_source(path);
    if (!file) return std::unexpected(IndexEntryError::Downloaded{std::move(file.error())});
    return std::move(*file);
}

} // namespace bundra::index
