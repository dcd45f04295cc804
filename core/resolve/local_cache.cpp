#include "core/resolve/local_cache.hpp"

namespace bundra::resolve {

void LocalCache::insert(std::string checksum, project::LocalSrcProject project) {
    if (const auto found = index_.find(checksum); found != index_.end()) {
        found->second->second = std::move(project);
        return;
    }
    entries_.emplace_back(std::move(checksum), std::move(project));
    const auto last = std::prev(entries_.end());
    index_.emplace(last->first, last);
}

std::optional<project::LocalSrcProject> LocalCache::take(std::string_view checksum) {
    const auto found = index_.find(checksum);
    if (found == index_.end()) return std::nullopt;
    const auto entry = found->second;
    index_.erase(found);
    project::LocalSrcProject project = std::move(entry->second);
    entries_.erase(entry);
    return project;
}

std::optional<project::LocalSrcProject> LocalCache::take_last() {
    if (entries_.empty()) return std::nullopt;
    return take(entries_.back().first);
}

} // namespace bundra::resolve
