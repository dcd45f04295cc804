#include "core/index/index_environment.hpp"

#include "core/index/fetch_json.hpp"
#include "core/index/index_discovery.hpp"
#include "core/index/index_file_urls.hpp"
#include "core/index/log_targets.hpp"
#include "core/index/reading_ahead.hpp"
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

} // namespace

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
    if (kept_->held.contains(iri)) return ReadingAhead::active() ? kept_->held.find(iri)->second.answer : take_held(iri);
    if (ReadingAhead::active()) return hold_fetch(iri);
    return keep(iri, fetch_and_parse(iri));
}

bool IndexEnvironment::take_read_ahead(std::string_view iri) const {
    if (kept_->versions.contains(iri)) return true;
    if (!kept_->held.contains(iri) || ReadingAhead::active()) return false;
    take_held(iri);
    return true;
}

std::expected<const std::string*, IndexProtocolError>
IndexEnvironment::versions_url_text(const ResolvedIndexEndpoints& endpoints, std::string_view iri) const {
    if (const auto kept = kept_->versions_urls.find(iri); kept != kept_->versions_urls.end()) return &kept->second;
    auto url = versions_json_url(endpoints.index_root, iri);
    if (!url) return std::unexpected(std::move(url.error()));
    return &kept_->versions_urls.try_emplace(std::string(iri), url->href()).first->second;
}

// A success is kept; an entry that is already there stays: what was handed out once is never
// replaced. A failure or a 404 keeps nothing, so the next question asks again.
IndexEnvironment::VersionsAnswer IndexEnvironment::keep(std::string_view iri, VersionsAnswer answer) const {
    if (!answer || !*answer) return answer;
    return kept_->versions.try_emplace(std::string(iri), std::move(**answer)).first->second;
}

// The fetch runs now; what it wrote and what it answered wait for the question at its turn.
IndexEnvironment::VersionsAnswer IndexEnvironment::hold_fetch(std::string_view iri) const {
    HeldFetch held;
    {
        const platform::log::RecordHold hold(held.records);
        held.answer = fetch_and_parse(iri);
    }
    return kept_->held.try_emplace(std::string(iri), std::move(held)).first->second.answer;
}

// Written and answered as if fetched now.
IndexEnvironment::VersionsAnswer IndexEnvironment::take_held(std::string_view iri) const {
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

    auto fetched = fetch_json<VersionsJson>(*sender_, url_text, FetchMode::AllowAbsent);
    if (!fetched) return std::unexpected(IndexProtocolError::Fetch{std::move(fetched.error())});
    if (!*fetched) return std::nullopt;
    auto entries = parse_version_entries(url_text, std::move((*fetched)->versions));
    if (!entries) return std::unexpected(std::move(entries.error()));
    return std::move(*entries);
}

std::expected<std::vector<std::string>, IndexProtocolError> index_env_versions(const IndexEnvironment& env,
                                                                               std::string_view iri) {
    auto entries = env.fetch_versions_json(iri);
    if (!entries) return std::unexpected(std::move(entries.error()));
    std::vector<std::string> versions;
    if (!*entries) {
        platform::log::debug(log_targets::index_env,
                             "versions.json 404 for `{}`: project not in this index, yielding empty candidate stream",
                             iri);
        return versions;
    }
    for (const CheckedVersionEntry& entry : ***entries) {
        if (entry.status == VersionStatus::Available) {
            versions.push_back(entry.version.to_string());
        } else {
            platform::log::debug(log_targets::index_env,
                                 "skipping retired version `{}` of `{}` (status: {}) during candidate enumeration",
                                 entry.version.to_string(), iri, status_name(entry.status));
        }
    }
    return versions;
}

bool index_env_prefetch_versions(const IndexEnvironment& env, std::string_view iri) {
    const ResolvedIndexEndpoints* endpoints = env.known_endpoints();
    if (endpoints == nullptr || env.has_versions_of(iri)) return true;
    const auto url = env.versions_url_text(*endpoints, iri);
    return !url || env.sender()->prefetch(**url, project::project_file_accept);
}

bool index_env_versions_come_ahead(const IndexEnvironment& env, std::string_view iri) {
    if (env.has_versions_of(iri)) return true;
    const ResolvedIndexEndpoints* endpoints = env.known_endpoints();
    if (endpoints == nullptr) return false;
    const auto url = env.versions_url_text(*endpoints, iri);
    return url && env.sender()->starts_ahead(**url, project::project_file_accept);
}

bool index_env_versions_arrived(const IndexEnvironment& env, std::string_view iri) {
    if (env.has_versions_of(iri)) return true;
    const ResolvedIndexEndpoints* endpoints = env.known_endpoints();
    if (endpoints == nullptr) return false;
    const auto url = env.versions_url_text(*endpoints, iri);
    return url && env.sender()->answered_ahead(**url);
}

std::expected<IndexEntryProject, IndexProtocolError>
index_env_get_project(const IndexEnvironment& env, std::string_view iri, std::string_view version) {
    auto endpoints = env.index_endpoints_once();
    if (!endpoints) return std::unexpected(IndexProtocolError::Discovery{std::move(endpoints.error())});
    const IndexLocation& root = (*endpoints)->index_root;
    // Worked out once for every URL below; the `versions.json` URL is written only into a refusal.
    auto project = project_index_segments(iri);
    if (!project) return std::unexpected(IndexProtocolError::MalformedIri{std::move(project.error())});
    const auto url = [&] { return versions_json_url(root, *project).href(); };

    auto entries = env.fetch_versions_json(iri);
    if (!entries) return std::unexpected(std::move(entries.error()));
    if (!*entries) return std::unexpected(IndexProtocolError::ProjectNotInIndex{url(), std::string(iri)});

    auto wanted = platform::semver::Version::parse(version);
    if (!wanted) {
        platform::log::debug(log_targets::index_env,
                             "index: failed to parse version `{}`:\n{};\ntreating as not present in index", version,
                             wanted.error().message());
        return std::unexpected(IndexProtocolError::VersionNotInIndex{url(), std::string(version)});
    }
    const auto& listed = ***entries;
    const auto entry = std::ranges::find(listed, *wanted, &CheckedVersionEntry::version);
    if (entry == listed.end()) return std::unexpected(IndexProtocolError::VersionNotInIndex{url(), std::string(version)});
    const std::string text = entry->version.to_string();
    if (entry->status == VersionStatus::Removed)
        return std::unexpected(IndexProtocolError::VersionRemoved{url(), std::string(iri), text});

    auto files = index_version_file_urls(root, *project, text);
    if (!files) return std::unexpected(std::move(files.error()));
    auto created =
        IndexEntryProject::create(files->kpar, std::move(files->info), std::move(files->meta),
                                  std::shared_ptr<const CheckedVersionEntry>(**entries, &*entry), env.sender());
    if (!created) return std::unexpected(IndexProtocolError::Project{std::move(created.error())});
    return std::move(*created);
}

} // namespace bundra::index
