#pragma once

#include "core/resolve/blocking_stream.hpp"
#include "core/resolve/combined_resolver_error.hpp"
#include "core/resolve/file_resolver.hpp"
#include "core/resolve/index_resolver.hpp"
#include "core/resolve/local_cache.hpp"
#include "core/resolve/remote_candidates.hpp"
#include "core/resolve/resolved_project.hpp"

#include <expected>
#include <optional>
#include <variant>

namespace bundra::resolve {

// The combined resolver's candidates, stepped lazily. They come from one source (the file
// resolver, the remote resolvers or the indexes); a remote or index candidate that an installed
// copy matches by canonical checksum comes paired with it, and the installed copies that no
// candidate claimed follow at the end, in the order the local environment listed them. Only when
// no source had candidates are the installed copies all there is. An index candidate is compared
// only with a copy of its own version: the checksum covers the version, which the listing gives
// without a request. An error item does not end the sequence; after the end, every step answers
// the end.
class CombinedCandidates {
public:
    using Item = std::expected<ResolvedProject, CombinedResolverError>;

    struct File {
        FileResolver::Candidates candidates;
    };
    // `first` is a candidate already taken from `candidates` and found valid; it comes first.
    struct Remote {
        RemoteCandidates candidates;
        std::optional<RemoteResolvedProject> first;
    };
    struct Index {
        BlockingStream<IndexCandidates> candidates;
    };
    struct LocalOnly {};
    using Mode = std::variant<File, Remote, Index, LocalOnly>;

    // `cache` must hold its entries in reverse order of listing: the dangling copies are taken
    // from its end.
    CombinedCandidates(Mode mode, LocalCache cache) : mode_(std::move(mode)), local_cache_(std::move(cache)) {}

    const Mode& mode() const { return mode_; }
    const LocalCache& local_cache() const { return local_cache_; }

    std::optional<Item> next();
    // Only an index's candidates are known ahead; the rest are found one step at a time.
    void start_ahead(std::size_t count);
    // From now on an index candidate of an installed copy's version is handed out uncompared,
    // waiting on the pairing of that version's copies, and each copy follows at the end waiting
    // on it too: for a caller that reads a version's files only once it takes the version up, and
    // settles the pairing then (see `settle_pairing`).
    void defer_pairing() { pairing_deferred_ = true; }

private:
    std::optional<Item> next_remote(Remote& remote);
    std::optional<Item> next_index(Index& index);
    std::optional<Item> next_dangling();

    Mode mode_;
    LocalCache local_cache_;
    bool pairing_deferred_ = false;
};

static_assert(CandidateSequence<CombinedCandidates>);

std::optional<CombinedCandidates::Item> combined_candidates_next(CombinedCandidates& candidates);

} // namespace bundra::resolve
