#include "core/resolve/local_cache.hpp"

#include <iterator>
#include <utility>

namespace bundra::resolve {

void LocalCache::insert(std::string checksum, std::string version, project::LocalSrcProject project) {
    if (const auto found = by_checksum_.find(checksum); found != by_checksum_.end()) {
        Entry& entry = *found->second;
        if (const auto held = by_version_.find(entry.version); held != by_version_.end() && held->second == found->second)
            by_version_.erase(held);
        entry.version = std::move(version);
        entry.project = std::move(project);
        index_version(found->second);
        return;
    }
    entries_.push_back(Entry{std::move(checksum), std::move(version), std::move(project)});
    const auto last = std::prev(entries_.end());
    by_checksum_.emplace(last->checksum, last);
    index_version(last);
}

void LocalCache::index_version(Position entry) { by_version_.try_emplace(entry->version, entry); }

std::optional<project::LocalSrcProject> LocalCache::take(std::string_view checksum) {
    const auto found = by_checksum_.find(checksum);
    if (found == by_checksum_.end()) return std::nullopt;
    return take_at(found->second);
}

std::optional<project::LocalSrcProject> LocalCache::take_version(std::string_view version) {
    const auto found = by_version_.find(version);
    if (found == by_version_.end()) return std::nullopt;
    return take_at(found->second);
}

std::optional<project::LocalSrcProject> LocalCache::take_last() {
    if (entries_.empty()) return std::nullopt;
    return take_at(std::prev(entries_.end()));
}

std::optional<project::LocalSrcProject> LocalCache::take_at(Position entry) {
    by_checksum_.erase(entry->checksum);
    const auto held = by_version_.find(entry->version);
    const bool indexed = held != by_version_.end() && held->second == entry;
    if (indexed) by_version_.erase(held);
    project::LocalSrcProject project = std::move(entry->project);
    entries_.erase(entry);
    return project;
}

} // namespace bundra::resolve
