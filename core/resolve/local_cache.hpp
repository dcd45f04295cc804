#pragma once

#include "core/project/local_src_project.hpp"
#include "core/resolve/open_pairing.hpp"

#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace bundra::resolve {

// The installed copies waiting beside a candidate stream, keyed by canonical checksum and by the
// version their `.project.json` gives, and kept in order. Lookup, removal by checksum and removal
// of the last entry take constant time and leave the order of the other entries as it was.
class LocalCache {
public:
    struct Entry {
        std::string checksum;
        std::string version;
        project::LocalSrcProject project;
        // Set once index candidates of the version were handed out uncompared with the copy.
        PairedCopy paired{};
    };

    LocalCache() = default;
    // The indexes point into the list; a copy would point into the original's.
    LocalCache(const LocalCache&) = delete;
    LocalCache& operator=(const LocalCache&) = delete;
    LocalCache(LocalCache&&) noexcept = default;
    LocalCache& operator=(LocalCache&&) noexcept = default;

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    const std::list<Entry>& entries() const { return entries_; }

    // A new checksum goes last; a present one keeps its place and takes the new version and project.
    void insert(std::string checksum, std::string version, project::LocalSrcProject project);

    // Reverses the order of the entries.
    void reverse() { entries_.reverse(); }

    // The project under exactly `checksum`, taken out; none when no key equals it.
    std::optional<project::LocalSrcProject> take(std::string_view checksum);

    // Whether a copy has exactly `version` (byte for byte, as a checksum would compare it): only
    // then can a candidate of that version match one.
    bool holds_version(std::string_view version) const { return by_version_.contains(version); }

    // The pairing of the copies of exactly `version` with the candidates of that version, made on
    // first ask and the same ever after; null when no copy has the version.
    std::shared_ptr<OpenPairing> open_pairing(std::string_view version);

    // The last entry's project, taken out; none when empty.
    std::optional<project::LocalSrcProject> take_last();
    // The pairing the last entry waits on, if any, with its place there.
    PairedCopy last_pairing() const;

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    using Position = std::list<Entry>::iterator;
    using TextIndex = std::unordered_map<std::string_view, Position, TextHash, std::equal_to<>>;
    // Copies of one version are rare but possible (a hand-written manifest).
    using VersionIndex = std::unordered_multimap<std::string_view, Position, TextHash, std::equal_to<>>;

    std::optional<project::LocalSrcProject> take_at(Position entry);
    void unindex_version(Position entry);

    std::list<Entry> entries_;
    // Keys view the texts held by the list's entries, which never move.
    TextIndex by_checksum_;
    VersionIndex by_version_;
};

} // namespace bundra::resolve
