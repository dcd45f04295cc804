/*
 * Looks up which versions of a project an index offers and turns them into projects that fetch
 * their files later. Each question about a listing goes to `fetch_versions_json`, which tries the
 * kept listings, then those held from reading ahead, and only then the network. What is learnt
 * lives in one `Kept` object shared by all copies of an environment, and pointers into it are
 * handed out, so kept endpoints, listings and URLs must not be replaced or erased. The free
 * functions walk or search a listing, while `AvailableProjects` makes its projects one by one.
 */
#include "core/index/index_environment.hpp"

#include "core/index/fetch_json.hpp"
#include "core/index/index_discovery.hpp"
#include "core/index/index_file_urls.hpp"
#include "core/index/log_targets.hpp"
#include "core/index/reading_ahead.hpp"
#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/log/logger.hpp"
#include "platform/semver/version.hpp"

#include <algorithm>

namespace bundra::index {
namespace {

// How the Debug records name a status.
std::string_view status_name(VersionStatus status) {
    switch (status) {
    case VersionStatus::Available: return "Available";
    case VersionStatus::Yanked: return "Yanked";
    case VersionStatus::Removed: return "Removed";
    }
    return "Available";
}

using SharedFilesRoot = std::shared_ptr<const IndexEntryProject::FilesRoot>;

// The index root and the project's two segments, under which every version's files lie.
std::expected<SharedFilesRoot, IndexProtocolError> files_root_of(const IndexEnvironment& env, std::string_view iri) {
    // Discovery comes first, so its failure is reported even when the IRI is malformed too.
    auto endpoints = env.index_endpoints_once();
    if (!endpoints) return std::unexpected(IndexProtocolError::Discovery{std::move(endpoints.error())});
    auto project = project_index_segments(iri);
    if (!project) return std::unexpected(IndexProtocolError::MalformedIri{std::move(project.error())});
    return std::make_shared<const IndexEntryProject::FilesRoot>((*endpoints)->index_root, std::move(*project));
}

// The project of one entry of the listing, which it shares rather than copies; nothing is fetched
// or worked out but whether the version names one directory.
std::expected<IndexEntryProject, IndexProtocolError> entry_project(const IndexEnvironment& env, const SharedFilesRoot& where,
                                                                   const CheckedVersionEntries& listing,
                                                                   const CheckedVersionEntry& entry) {
    // The pointer refers to the entry but shares ownership of the whole listing, which therefore
    // lives as long as any project made from it. `entry` must be an element of `listing`, or
    // nothing would keep it alive.
    return IndexEntryProject::under(where, std::shared_ptr<const CheckedVersionEntry>(listing, &entry), env.sender());
}

// Calls `take` with each available entry of the project's listing in file order, each retired one
// skipped with a Debug record, until `take` answers false; then answers false. An index without
// the project (404) leaves a Debug record and calls nothing.
template <class Take>
std::expected<bool, IndexProtocolError> each_available_entry(const IndexEnvironment& env, std::string_view iri,
                                                             Take take) {
    auto entries = env.fetch_versions_json(iri);
    if (!entries) return std::unexpected(std::move(entries.error()));
    if (!*entries) {
        platform::log::debug(log_targets::index_env,
                             "versions.json 404 for `{}`: project not in this index, yielding empty candidate stream",
                             iri);
        // True means the walk was not cut short, so an absent project looks to callers like an
        // empty listing.
        return true;
    }
    const CheckedVersionEntries& listing = **entries;
    for (const CheckedVersionEntry& entry : *listing) {
        if (entry.status != VersionStatus::Available) {
            platform::log::debug(log_targets::index_env,
                                 "skipping retired version `{}` of `{}` (status: {}) during candidate enumeration",
                                 entry.version.to_string(), iri, status_name(entry.status));
        } else if (!take(listing, entry)) {
            return false;
        }
    }
    return true;
}

} // namespace

// The pointer leads into the shared `Kept`, so it stays valid while some copy of the environment
// lives.
std::expected<const ResolvedIndexEndpoints*, DiscoveryError> IndexEnvironment::index_endpoints_once() const {
    if (kept_->endpoints) return &*kept_->endpoints;
    auto discovered = discover_index_endpoints(*sender_, location_);
    if (!discovered) return std::unexpected(std::move(discovered.error()));
    kept_->endpoints.emplace(std::move(*discovered));
    return &*kept_->endpoints;
}

std::expected<std::optional<CheckedVersionEntries>, IndexProtocolError>
IndexEnvironment::fetch_versions_json(std::string_view iri) const {
    if (const auto cached = kept_->versions.find(iri); cached != kept_->versions.end()) return cached->second;
    // While reading ahead, a held answer is only copied: it stays held and its records stay
    // unwritten. Outside, it is taken out for good.
    if (kept_->held.contains(iri))
        return ReadingAhead::active() ? kept_->held.find(iri)->second.answer : take_held(iri);
    if (ReadingAhead::active()) return hold_fetch(iri);
    return keep(iri, fetch_and_parse(iri));
}

bool IndexEnvironment::take_read_ahead(std::string_view iri) const {
    if (kept_->versions.contains(iri)) return true;
    // A held answer stays put while reading ahead, because taking it would write its records too
    // early.
    if (!kept_->held.contains(iri) || ReadingAhead::active()) return false;
    // The answer itself is not looked at: a held failure or 404 is dropped after its records are
    // written, and the next question asks the index again.
    take_held(iri);
    return true;
}

std::expected<const std::string*, IndexProtocolError>
IndexEnvironment::versions_url_text(const ResolvedIndexEndpoints& endpoints, std::string_view iri) const {
    // The key is the IRI alone, so `endpoints` must be this environment's own. Growing the map
    // does not move its elements, which keeps the returned pointers valid.
    if (const auto kept = kept_->versions_urls.find(iri); kept != kept_->versions_urls.end()) return &kept->second;
    auto url = versions_json_url(endpoints.index_root, iri);
    if (!url) return std::unexpected(std::move(url.error()));
    return &kept_->versions_urls.try_emplace(std::string(iri), url->href()).first->second;
}

// A success is kept; an entry that is already there stays: what was handed out once is never
// replaced. A failure or a 404 keeps nothing, so the next question asks again.
IndexEnvironment::VersionsAnswer IndexEnvironment::keep(std::string_view iri, VersionsAnswer answer) const {
    if (!answer || !*answer) return answer;
    // When the IRI is already there, `try_emplace` leaves the new listing unused and the older one
    // is returned.
    return kept_->versions.try_emplace(std::string(iri), std::move(**answer)).first->second;
}

// The fetch runs now; what it wrote and what it answered wait for the question at its turn.
IndexEnvironment::VersionsAnswer IndexEnvironment::hold_fetch(std::string_view iri) const {
    // Unlike `keep`, this stores failures and 404s as well, so that the question at its turn gets
    // the very answer that was met. The inner block ends the hold before `held`, whose records it
    // was given, is moved into the map.
    HeldFetch held;
    {
        const platform::log::RecordHold hold(held.records);
        held.answer = fetch_and_parse(iri);
    }
    return kept_->held.try_emplace(std::string(iri), std::move(held)).first->second.answer;
}

// Written and answered as if fetched now.
IndexEnvironment::VersionsAnswer IndexEnvironment::take_held(std::string_view iri) const {
    // The IRI must be held, as the iterator is not checked; both callers test this first. `iri`
    // must not view the map's own key either, since it is used again after the erase.
    const auto found = kept_->held.find(iri);
    HeldFetch held = std::move(found->second);
    kept_->held.erase(found);
    held.records.write();
    return keep(iri, std::move(held.answer));
}

IndexEnvironment::VersionsAnswer IndexEnvironment::fetch_and_parse(std::string_view iri) const {
    auto endpoints = index_endpoints_once();
    if (!endpoints) return std::unexpected(IndexProtocolError::Discovery{std::move(endpoints.error())});
    auto url = versions_url_text(**endpoints, iri);
    if (!url) return std::unexpected(std::move(url.error()));
    const std::string& url_text = **url;

    // `AllowAbsent` makes a 404 an empty value rather than an error, and it is passed on as such
    // below.
    auto fetched = fetch_json<VersionsJson>(*sender_, url_text, FetchMode::AllowAbsent);
    if (!fetched) return std::unexpected(IndexProtocolError::Fetch{std::move(fetched.error())});
    if (!*fetched) return std::nullopt;
    auto entries = parse_version_entries(url_text, std::move((*fetched)->versions));
    if (!entries) return std::unexpected(std::move(entries.error()));
    return std::move(*entries);
}

std::expected<std::vector<std::string>, IndexProtocolError> index_env_versions(const IndexEnvironment& env,
                                                                               std::string_view iri) {
    std::vector<std::string> versions;
    auto read = each_available_entry(env, iri, [&](const CheckedVersionEntries&, const CheckedVersionEntry& entry) {
        versions.push_back(entry.version.to_string());
        return true;
    });
    // The callback never stops the walk, so only an error needs handling and the boolean can be
    // ignored.
    if (!read) return std::unexpected(std::move(read.error()));
    return versions;
}

std::expected<AvailableProjects, IndexProtocolError> index_env_available_projects(const IndexEnvironment& env,
                                                                                  std::string_view iri) {
    std::optional<AvailableProjects> projects;
    auto read =
        each_available_entry(env, iri, [&](const CheckedVersionEntries& listing, const CheckedVersionEntry&) {
            // This is the one place where the callback answers false, which is why a false result
            // below can only mean an interrupt.
            if (platform::interrupt::interrupt_requested()) return false;
            if (!projects) {
                // The constructor is private: this friend function may call it, but
                // `std::optional` may not, so a finished object is moved in.
                projects.emplace(AvailableProjects(env, listing));
                // As a fetched listing vouches, this does not fail.
                projects->files_root_ = files_root_of(env, iri);
            }
            // The count steers `make_next`. For a listing of yanked, available, available it ends
            // at 2, while `position_` stays 0.
            ++projects->available_;
            return true;
        });
    if (!read) return std::unexpected(std::move(read.error()));
    if (!*read) return std::unexpected(IndexProtocolError::Interrupted{platform::interrupt::InterruptedError()});
    // The null listing is not touched, because `make_next` stops at a count of zero first.
    if (!projects) return AvailableProjects(env, nullptr);
    return std::move(*projects);
}

// The retired entries were recorded when the listing was read; they are passed over silently.
std::optional<AvailableProjects::Item> AvailableProjects::make_next() {
    if (available_ == 0) return std::nullopt;
    const std::vector<CheckedVersionEntry>& entries = *listing_;
    // No bounds check is needed while `available_` counts the available entries from `position_`
    // on. With yanked, available, available, the first call skips index 0, takes index 1 and
    // leaves position 2 and count 1.
    while (entries[position_].status != VersionStatus::Available)
        ++position_;
    const CheckedVersionEntry& entry = entries[position_++];
    --available_;
    // An unknown files root becomes the error of each item in turn. The version is already counted
    // off, so the sequence still ends.
    if (!*files_root_) return Item(std::unexpect, files_root_->error());
    return entry_project(env_, **files_root_, listing_, entry);
}

std::optional<AvailableProjects::Item> AvailableProjects::next() {
    if (ahead_front_ == ahead_.size()) return make_next();
    // The slot is moved from but stays in the vector until `start_ahead` clears it, so
    // `ahead_front_` alone tells what is left.
    return std::move(ahead_[ahead_front_++]);
}

void AvailableProjects::start_ahead(std::size_t count) {
    // The ones handed out go first, so that the list never holds more than `count`.
    ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(ahead_front_));
    ahead_front_ = 0;
    // Projects still waiting count towards `count`. With three made and one taken,
    // `start_ahead(3)` keeps two and makes one more, appended so that the listing's order holds.
    for (; ahead_.size() < count && available_ > 0;) {
        // The loop condition guarantees a version, so `make_next` has an item. Failed items are
        // queued too, so that errors come out in their place.
        ahead_.push_back(*make_next());
        if (ahead_.back()) ahead_.back()->prefetch_files();
    }
}

bool index_env_prefetch_versions(const IndexEnvironment& env, std::string_view iri) {
    const ResolvedIndexEndpoints* endpoints = env.known_endpoints();
    // True here means there is nothing to ask ahead, not that a request was started. A malformed
    // IRI gives true below as well, leaving its error to the real question.
    if (endpoints == nullptr || env.has_versions_of(iri)) return true;
    const auto url = env.versions_url_text(*endpoints, iri);
    return !url || env.sender()->prefetch(**url, project::project_file_accept);
}

bool index_env_versions_come_ahead(const IndexEnvironment& env, std::string_view iri) {
    if (env.has_versions_of(iri)) return true;
    const ResolvedIndexEndpoints* endpoints = env.known_endpoints();
    // Unknown endpoints give false here, unlike in `index_env_prefetch_versions`, because the real
    // question would have to discover them first.
    if (endpoints == nullptr) return false;
    const auto url = env.versions_url_text(*endpoints, iri);
    return url && env.sender()->starts_ahead(**url, project::project_file_accept);
}

bool index_env_versions_arrived(const IndexEnvironment& env, std::string_view iri) {
    if (env.has_versions_of(iri)) return true;
    const ResolvedIndexEndpoints* endpoints = env.known_endpoints();
    if (endpoints == nullptr) return false;
    const auto url = env.versions_url_text(*endpoints, iri);
    // Only the sender's state is looked at; the answer is neither read nor parsed, so it may still
    // prove to be an error.
    return url && env.sender()->answered_ahead(**url);
}

std::expected<IndexEntryProject, IndexProtocolError>
index_env_get_project(const IndexEnvironment& env, std::string_view iri, std::string_view version) {
    auto where = files_root_of(env, iri);
    if (!where) return std::unexpected(std::move(where.error()));
    // The `versions.json` URL is written only into a refusal.
    const auto url = [&] { return versions_json_url((*where)->root, (*where)->project).href(); };

    auto entries = env.fetch_versions_json(iri);
    if (!entries) return std::unexpected(std::move(entries.error()));
    // The listing is judged before the version text, so a missing project is reported as such even
    // if the version cannot be parsed.
    if (!*entries) return std::unexpected(IndexProtocolError::ProjectNotInIndex{url(), std::string(iri)});

    auto wanted = platform::semver::Version::parse(version);
    if (!wanted) {
        platform::log::debug(log_targets::index_env,
                             "index: failed to parse version `{}`:\n{};\ntreating as not present in index", version,
                             wanted.error().message());
        return std::unexpected(IndexProtocolError::VersionNotInIndex{url(), std::string(version)});
    }
    // The three dereferences go through the expected, the optional and the shared pointer to the
    // entries themselves.
    const CheckedVersionEntry* entry = find_version_entry(***entries, *wanted);
    if (entry == nullptr) return std::unexpected(IndexProtocolError::VersionNotInIndex{url(), std::string(version)});
    // Only removal is refused here, so a yanked version falls through and is served, although the
    // enumeration above skips it.
    if (entry->status == VersionStatus::Removed)
        return std::unexpected(IndexProtocolError::VersionRemoved{url(), std::string(iri), entry->version.to_string()});
    return entry_project(env, *where, **entries, *entry);
}

} // namespace bundra::index
