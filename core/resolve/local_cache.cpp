/*
 * Keeps an ordered list of entries in step with two indexes over it, one by checksum and one by
 * version. The indexes hold iterators into the list and keys that view the entries' own strings.
 * An index entry therefore has to be dropped before the string it views is overwritten or freed,
 * and the methods here order their steps by that.
 */
#include "core/resolve/local_cache.hpp"

#include <iterator>
#include <utility>

namespace bundra::resolve {

void LocalCache::insert(std::string checksum, std::string version, project::LocalSrcProject project) {
    if (const auto found = by_checksum_.find(checksum); found != by_checksum_.end()) {
        const Position entry = found->second;
        // The old version text is still needed to find its index entry, so this comes before the
        // overwrite. The checksum index needs no change, as that string and the position stay.
        unindex_version(entry);
        entry->version = std::move(version);
        entry->project = std::move(project);
        by_version_.emplace(entry->version, entry);
        return;
    }
    entries_.push_back(Entry{std::move(checksum), std::move(version), std::move(project)});
    // The keys must view the strings now inside the list, not the parameters, which were moved
    // from and end with this call.
    const auto last = std::prev(entries_.end());
    by_checksum_.emplace(last->checksum, last);
    by_version_.emplace(last->version, last);
}

// Several entries can share a version, so the one to erase is found by its position and the others
// stay indexed.
void LocalCache::unindex_version(Position entry) {
    auto [first, end] = by_version_.equal_range(entry->version);
    for (; first != end; ++first) {
        if (first->second == entry) {
            by_version_.erase(first);
            return;
        }
    }
}

// Every copy of the version joins the pairing when it is opened, so all of them wait on it.
std::shared_ptr<OpenPairing> LocalCache::open_pairing(std::string_view version) {
    auto [first, end] = by_version_.equal_range(version);
    if (first == end) return nullptr;
    if (first->second->paired.pairing) return first->second->paired.pairing;
    auto pairing = std::make_shared<OpenPairing>();
    for (; first != end; ++first) {
        Entry& entry = *first->second;
        entry.paired = PairedCopy{pairing, pairing->add(entry.checksum, entry.project)};
    }
    return pairing;
}

std::optional<project::LocalSrcProject> LocalCache::take(std::string_view checksum) {
    const auto found = by_checksum_.find(checksum);
    if (found == by_checksum_.end()) return std::nullopt;
    return take_at(found->second);
}

std::optional<project::LocalSrcProject> LocalCache::take_last() {
    if (entries_.empty()) return std::nullopt;
    return take_at(std::prev(entries_.end()));
}

PairedCopy LocalCache::last_pairing() const { return entries_.empty() ? PairedCopy{} : entries_.back().paired; }

std::optional<project::LocalSrcProject> LocalCache::take_at(Position entry) {
    // Both index entries go while the node still holds the texts they view; the project is moved
    // out before the node is freed.
    by_checksum_.erase(entry->checksum);
    unindex_version(entry);
    project::LocalSrcProject project = std::move(entry->project);
    entries_.erase(entry);
    return project;
}

} // namespace bundra::resolve
