#pragma once

#include "core/index/index_entry_error.hpp"
#include "core/index/index_file_urls.hpp"
#include "core/index/index_location.hpp"
#include "core/index/index_protocol_error.hpp"
#include "core/index/version_entries.hpp"
#include "core/model/local_src_project_files.hpp"
#include "core/model/project_info.hpp"
#include "core/model/project_metadata.hpp"
#include "core/project/index_kpar_project.hpp"
#include "core/project/lock_source.hpp"
#include "core/project/remote_fetcher.hpp"
#include "core/project/stored_checksum.hpp"
#include "platform/fs/file.hpp"
#include "platform/log/record_hold.hpp"
#include "platform/url/url.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bundra::index {

// One version of a project as an index publishes it: its checked `versions.json` entry and the
// version's `.project.json`, `.meta.json` and `project.kpar`. What the entry says (version,
// usages, lock source, stored checksum) is answered without any request, so solving over many
// candidates costs nothing; the two JSON files are fetched together when information or metadata
// are first read, and the archive only when a source is read, checked against the entry's size
// and digest. No field of the fetched files is compared with the entry.
class IndexEntryProject {
public:
    using Error = IndexEntryError;

    // The archive, `.project.json` and `.meta.json` URLs of the version, the entry, and the one
    // sender used for all three files. Nothing is fetched, and the URLs come parsed. The entry is
    // shared, not copied: one version may list many usages.
    static std::expected<IndexEntryProject, IndexEntryError>
    create(const platform::url::Url& kpar_url, platform::url::Url info_url, platform::url::Url meta_url,
           std::shared_ptr<const CheckedVersionEntry> entry, std::shared_ptr<const project::RemoteFetcher> sender);
    static std::expected<IndexEntryProject, IndexEntryError>
    create(const platform::url::Url& kpar_url, platform::url::Url info_url, platform::url::Url meta_url,
           CheckedVersionEntry entry, std::shared_ptr<const project::RemoteFetcher> sender) {
        return create(kpar_url, std::move(info_url), std::move(meta_url),
                      std::make_shared<const CheckedVersionEntry>(std::move(entry)), std::move(sender));
    }

    // Where the files of a package's versions lie, shared by all the package's projects.
    struct FilesRoot {
        IndexLocation root;
        ProjectSegments project;
    };
    // The project of the entry under `where`, whose URLs and archive are made on first use: of a
    // long listing, most versions are only weighed by their entry. Fails as `create` would for
    // a version that is no safe path component.
    static std::expected<IndexEntryProject, IndexProtocolError>
    under(std::shared_ptr<const FilesRoot> where, std::shared_ptr<const CheckedVersionEntry> entry,
          std::shared_ptr<const project::RemoteFetcher> sender);

    IndexEntryProject(IndexEntryProject&&) noexcept = default;
    IndexEntryProject& operator=(IndexEntryProject&&) noexcept = default;

    const project::IndexKparProject& archive() const { return made().archive; }
    const CheckedVersionEntry& entry() const { return *entry_; }
    const platform::url::Url& info_url() const { return made().info; }
    const platform::url::Url& meta_url() const { return made().meta; }

    // Both files, fetched on first use and kept once both arrived; always present on success.
    std::expected<model::ProjectFiles, IndexEntryError> read_project() const;
    std::expected<std::optional<model::InterchangeProjectInfoRaw>, IndexEntryError> read_info() const;
    std::expected<std::optional<model::InterchangeProjectMetadataRaw>, IndexEntryError> read_meta() const;

    // Starts fetching both files, to be read later; does nothing once they are here.
    void prefetch_files() const;
    // Starts fetching both files, as `prefetch_files` does, and tells whether both requests were
    // started ahead, so that their answers will come in without a read.
    bool ask_files_ahead() const;
    // Reads both files now when the answers `prefetch_files` asked for are in, and tells whether
    // nothing is left to wait for. A failure met is kept for the next read, which reports it.
    bool read_files_answered_ahead() const;

    // From the entry; never fail, never fetch.
    std::expected<std::optional<std::string>, IndexEntryError> read_version() const;
    std::expected<std::optional<std::vector<model::InterchangeProjectUsageRaw>>, IndexEntryError> read_usages() const;
    std::expected<std::vector<project::Source>, IndexEntryError> lock_sources(const project::LockContext&) const;
    // The archive digest the index gives, trusted without download: the archive is checked
    // against it whenever it is read.
    std::expected<std::optional<project::StoredChecksum>, IndexEntryError> stored_checksum_hex() const;

    // Downloads the archive once per project value and checks it against the entry's size and
    // digest. An install asks for it before anything is copied, since a project that lists no
    // source would otherwise never read the archive the entry vouches for.
    std::expected<void, IndexEntryError> verify_archive() const;

    // A member of the archive, downloaded once per project value.
    std::expected<platform::fs::File, IndexEntryError> read_source(std::string_view path) const;

private:
    using Files = std::pair<model::InterchangeProjectInfoRaw, model::InterchangeProjectMetadataRaw>;
    // What the project learns and fetches: its archive, the two files' URLs with their texts, and
    // what was read of them.
    struct State {
        project::IndexKparProject archive;
        platform::url::Url info;
        platform::url::Url meta;
        std::string info_text = info.href();
        std::string meta_text = meta.href();
        // Filled only when both files arrived; a failure keeps nothing, so the next read fetches both.
        std::optional<Files> fetched{};
        // A failure read ahead of need, reported by the next read alone; the records of the read
        // ahead, written at that next read.
        std::optional<IndexEntryError> failed_ahead{};
        platform::log::HeldRecords records_ahead{};
    };

    IndexEntryProject(std::shared_ptr<const CheckedVersionEntry> entry, std::shared_ptr<const FilesRoot> where,
                      std::shared_ptr<const project::RemoteFetcher> sender, std::unique_ptr<State> state)
        : entry_(std::move(entry)), where_(std::move(where)), sender_(std::move(sender)), state_(std::move(state)) {}

    State& made() const;
    std::expected<const Files*, IndexEntryError> ensure_fetched() const;

    std::shared_ptr<const CheckedVersionEntry> entry_;
    std::shared_ptr<const FilesRoot> where_; // none when the URLs were given
    std::shared_ptr<const project::RemoteFetcher> sender_;
    mutable std::unique_ptr<State> state_;
};

} // namespace bundra::index
