#pragma once

#include "core/project/local_src_project.hpp"

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace bundra::resolve {

// The installed copies waiting beside a candidate stream, keyed by canonical checksum and kept in
// order. Lookup, removal by key and removal of the last entry take constant time and leave the
// order of the other entries as it was.
class LocalCache {
public:
    using Entry = std::pair<std::string, project::LocalSrcProject>;

    LocalCache() = default;
    // The index points into the list; a copy would point into the original's.
    LocalCache(const LocalCache&) = delete;
    LocalCache& operator=(const LocalCache&) = delete;
    LocalCache(LocalCache&&) noexcept = default;
    LocalCache& operator=(LocalCache&&) noexcept = default;

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::list<Entry>& entries() const { return entries_; }

    // A new key goes last; a present key keeps its place and takes the new project.
    void insert(std::string checksum, project::LocalSrcProject project);

    // Reverses the order of the entries.
    void reverse() { entries_.reverse(); }

    // The project under exactly `checksum`, taken out; none when no key equals it.
    std::optional<project::LocalSrcProject> take(std::string_view checksum);

    // The last entry's project, taken out; none when empty.
    std::optional<project::LocalSrcProject> take_last();

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };

    std::list<Entry> entries_;
    // Keys view the texts held by the list's entries, which never move.
    std::unordered_map<std::string_view, std::list<Entry>::iterator, TextHash, std::equal_to<>> index_;
};

} // namespace bundra::resolve
