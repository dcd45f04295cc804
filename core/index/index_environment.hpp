#pragma once

#include "core/index/discovery_error.hpp"
#include "core/index/index_endpoints.hpp"
#include "core/index/index_entry_project.hpp"
#include "core/index/index_file_urls.hpp"
#include "core/index/index_location.hpp"
#include "core/index/index_protocol_error.hpp"
#include "core/index/version_entries.hpp"
#include "core/project/remote_fetcher.hpp"
#include "platform/log/record_hold.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bundra::index {

// One package index offered to usage resolution as a read-only environment. It answers which
// versions of a project the index offers and which project one version is; it never writes to
// the index and never lists all its projects. Everything goes through one sender (the
// operation's client and authentication policy), which every project it makes shares.
//
// The endpoints are discovered by the first operation that needs them, and a project's
// `versions.json` is fetched once per environment (its copies included): a successful fetch is kept under the
// IRI text exactly as given and answers every later question about it. A 404 or a failure keeps
// nothing, so the next question asks again. Nothing kept is ever replaced. The environment is
// used by one thread at a time, like the operation that owns it.
class IndexEnvironment {
public:
    // Performs no I/O.
    IndexEnvironment(IndexLocation location, std::shared_ptr<const project::RemoteFetcher> sender)
        : location_(std::move(location)), sender_(std::move(sender)), kept_(std::make_shared<Kept>()) {}

    const IndexLocation& location() const { return location_; }
    const std::shared_ptr<const project::RemoteFetcher>& sender() const { return sender_; }

    // The index's endpoints, discovered (with credentials) on first use and kept once found;
    // a failed discovery keeps nothing.
    std::expected<const ResolvedIndexEndpoints*, DiscoveryError> index_endpoints_once() const;

    // The project's checked version entries (the kept array itself, shared), or nothing when
    // the index answers 404 for its `versions.json`. Inside `ReadingAhead`, a fetch is held (see
    // there); the next question outside it takes what was held, its records written first.
    std::expected<std::optional<CheckedVersionEntries>, IndexProtocolError>
    fetch_versions_json(std::string_view iri) const;
    // Takes the answer read ahead for the project, as the next question outside `ReadingAhead`
    // would (its records written, a success kept), without asking for anything; false when
    // that question would ask the index, as nothing is held or kept for the project.
    bool take_read_ahead(std::string_view iri) const;
    // Kept (or held) versions or known endpoints, looked at without fetching anything.
    bool has_versions_of(std::string_view iri) const {
        return kept_->versions.contains(iri) || kept_->held.contains(iri);
    }
    const ResolvedIndexEndpoints* known_endpoints() const {
        return kept_->endpoints ? &*kept_->endpoints : nullptr;
    }
    // The text of the project's `versions.json` URL under the discovered endpoints, worked out
    // once per project: a package is asked for ahead, looked at and read, each with this URL.
    // Fails only for an IRI without index path, which is not kept.
    std::expected<const std::string*, IndexProtocolError> versions_url_text(const ResolvedIndexEndpoints& endpoints,
                                                                            std::string_view iri) const;

private:
    // Looks up a kept array without copying the IRI text.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };

    // What the environment learnt, shared by its copies: a resolver copied for another part of
    // the operation asks nothing again.
    using VersionsAnswer = std::expected<std::optional<CheckedVersionEntries>, IndexProtocolError>;
    // A `versions.json` read ahead of its turn, with the records its fetch wrote.
    struct HeldFetch {
        VersionsAnswer answer;
        platform::log::HeldRecords records;
    };

    VersionsAnswer fetch_and_parse(std::string_view iri) const;
    VersionsAnswer hold_fetch(std::string_view iri) const;
    VersionsAnswer take_held(std::string_view iri) const;
    VersionsAnswer keep(std::string_view iri, VersionsAnswer answer) const;

    struct Kept {
        std::optional<ResolvedIndexEndpoints> endpoints;
        // Answers read ahead that no question outside `ReadingAhead` took yet.
        std::unordered_map<std::string, HeldFetch, TextHash, std::equal_to<>> held;
        std::unordered_map<std::string, CheckedVersionEntries, TextHash, std::equal_to<>> versions;
        std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> versions_urls;
    };

    IndexLocation location_;
    std::shared_ptr<const project::RemoteFetcher> sender_;
    std::shared_ptr<Kept> kept_;
};

// The versions of the project the index offers, as semantic-version texts in file order (highest
// first): only available ones; each yanked or removed entry is skipped with a Debug record. A
// project the index does not have (404) gives an empty list.
std::expected<std::vector<std::string>, IndexProtocolError> index_env_versions(const IndexEnvironment& env,
                                                                               std::string_view iri);

// The projects of the versions `index_env_versions` lists, in its order, each made only when it
// is taken (or started ahead): a listing of 100 000 versions whose first one is chosen makes one
// project, not 100 000 held at once. Each shares its entry of the kept listing.
class AvailableProjects {
public:
    using Item = std::expected<IndexEntryProject, IndexProtocolError>;

    AvailableProjects(AvailableProjects&&) = default;
    AvailableProjects& operator=(AvailableProjects&&) = default;
    AvailableProjects(const AvailableProjects&) = delete;
    AvailableProjects& operator=(const AvailableProjects&) = delete;

    // Whether the listing offers no version at all.
    bool empty() const { return available_ == 0; }
    std::optional<Item> next();
    // Starts fetching the files of the next `count` projects, made now and handed out later.
    void start_ahead(std::size_t count);

private:
    friend std::expected<AvailableProjects, IndexProtocolError>
    index_env_available_projects(const IndexEnvironment& env, std::string_view iri);

    AvailableProjects(IndexEnvironment env, CheckedVersionEntries listing)
        : env_(std::move(env)), listing_(std::move(listing)) {}
    std::optional<Item> make_next();

    IndexEnvironment env_;
    CheckedVersionEntries listing_;
    // Where the versions' files lie, or why that is not known, worked out at the first version.
    std::optional<std::expected<std::shared_ptr<const IndexEntryProject::FilesRoot>, IndexProtocolError>> files_root_;
    std::size_t available_ = 0; // available versions not handed out or made ahead
    std::size_t position_ = 0;  // the listing's entries before this one are made or skipped
    // Made ahead, handed out first: those from `ahead_front_` on. A vector, as a deque allocates
    // whenever it is moved, and these lists are moved about the solve many times.
    std::vector<Item> ahead_;
    std::size_t ahead_front_ = 0;
};

// The projects of each version `index_env_versions` lists, with its records, found in one pass
// over the kept listing (no version is looked up) and made as they are taken. Ctrl-C stops the
// pass (`Interrupted`). The projects fetch nothing until they are read.
std::expected<AvailableProjects, IndexProtocolError> index_env_available_projects(const IndexEnvironment& env,
                                                                                  std::string_view iri);

// Starts fetching the project's `versions.json`, which a later `index_env_versions` takes as if
// it had asked then. Only an index whose endpoints are known already is asked ahead, so that
// nothing is discovered, and no error met, before its turn.
bool index_env_prefetch_versions(const IndexEnvironment& env, std::string_view iri);

// Whether `index_env_versions` of the project would ask for nothing but what
// `index_env_prefetch_versions` starts: its answer is kept already, or the endpoints are known and
// the sender really starts that request ahead.
bool index_env_versions_come_ahead(const IndexEnvironment& env, std::string_view iri);

// Whether `index_env_versions` of the project would wait for nothing: its answer is kept or held
// already, or the one asked for ahead has come in whole.
bool index_env_versions_arrived(const IndexEnvironment& env, std::string_view iri);

// A new project for one version of the project, asked for by its exact semantic-version text. A
// yanked version is served; a removed one, one the index does not list and one of a project the
// index does not have are refused. The project fetches nothing until it is read.
std::expected<IndexEntryProject, IndexProtocolError>
index_env_get_project(const IndexEnvironment& env, std::string_view iri, std::string_view version);

} // namespace bundra::index
