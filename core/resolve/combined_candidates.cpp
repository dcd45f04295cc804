/*
 * Steps through one source's candidates, then hands out the installed copies still in the cache.
 * `next` goes by the mode, and when a remote or index source ends the mode becomes `LocalOnly`, so
 * that source is not asked again. The remote and index steps take matched copies out of the shared
 * cache, so the leftovers must wait until the source has ended.
 */
#include "core/resolve/combined_candidates.hpp"

#include "core/resolve/cached_match.hpp"

#include <string>

namespace bundra::resolve {
namespace {

using Item = CombinedCandidates::Item;

template <class Kind>
Item project_item(Kind kind) {
    return Item(std::in_place, std::move(kind));
}

} // namespace

std::optional<Item> CombinedCandidates::next() {
    if (auto* file = std::get_if<File>(&mode_)) {
        auto candidate = file->candidates.next();
        // The end of a file source is the end of the sequence: this mode does not go on to the
        // installed copies.
        if (!candidate) return std::nullopt;
        return project_item(ResolvedProject::FileProject{std::move(*candidate)});
    }
    if (auto* remote = std::get_if<Remote>(&mode_)) {
        if (auto item = next_remote(*remote)) return item;
        // This assignment destroys the source `remote` points into, so the pointer must not be
        // used after it.
        mode_ = LocalOnly{};
    } else if (auto* index = std::get_if<Index>(&mode_)) {
        if (auto item = next_index(*index)) return item;
        mode_ = LocalOnly{};
    }
    return next_dangling();
}

void CombinedCandidates::start_ahead(std::size_t count) {
    if (auto* index = std::get_if<Index>(&mode_)) start_candidates_ahead(index->candidates, count);
}

std::optional<Item> CombinedCandidates::next_remote(Remote& remote) {
    std::optional<RemoteCandidates::Item> taken;
    if (remote.first) {
        taken.emplace(std::move(*remote.first));
        // A moved-from optional still counts as filled; without the reset the first candidate
        // would come out again at every step.
        remote.first.reset();
    } else {
        taken = remote.candidates.next();
    }
    if (!taken) return std::nullopt;
    if (!*taken) return Item(std::unexpect, CombinedResolverError::Remote{std::move(taken->error())});
    RemoteResolvedProject& candidate = **taken;
    if (auto installed = cached_match_checksum_canonical_hex(local_cache_, candidate, "remote"))
        return project_item(ResolvedProject::CachedRemoteProject{std::move(*installed), std::move(candidate)});
    return project_item(ResolvedProject::RemoteProject{std::move(candidate)});
}

std::optional<Item> CombinedCandidates::next_index(Index& index) {
    auto taken = index.candidates.next();
    if (!taken) return std::nullopt;
    if (!*taken) return Item(std::unexpect, CombinedResolverError::Index{std::move(taken->error())});
    project::BlockingProjectReader<index::IndexEntryProject> candidate(std::move(**taken), index.candidates.runtime());
    if (local_cache_.empty()) return project_item(ResolvedProject::IndexProject{std::move(candidate)});
    const std::string version = candidate.inner().entry().version.to_string();
    // With only 1.0.0 installed, a 2.0.0 candidate leaves here without its checksum being
    // computed.
    if (!local_cache_.holds_version(version)) return project_item(ResolvedProject::IndexProject{std::move(candidate)});
    if (pairing_deferred_)
        return project_item(ResolvedProject::IndexProject{std::move(candidate), local_cache_.open_pairing(version)});
    if (auto installed = cached_match_checksum_canonical_hex(local_cache_, candidate, "index"))
        return project_item(ResolvedProject::CachedIndexProject{std::move(*installed), std::move(candidate)});
    return project_item(ResolvedProject::IndexProject{std::move(candidate)});
}

// Copies listed as A, B, C are held as C, B, A; if a candidate claimed B, this gives A, then C,
// then the end.
std::optional<Item> CombinedCandidates::next_dangling() {
    // Asked for before the copy is taken, as the last entry is a different one, or none,
    // afterwards.
    PairedCopy paired = local_cache_.last_pairing();
    auto installed = local_cache_.take_last();
    if (!installed) return std::nullopt;
    return project_item(ResolvedProject::DanglingLocalProject{std::move(*installed), std::move(paired)});
}

std::optional<Item> combined_candidates_next(CombinedCandidates& candidates) { return candidates.next(); }

} // namespace bundra::resolve
