#pragma once

#include "core/project/prefetch_files.hpp"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace bundra::resolve {

// A resolver's candidates, handed out one at a time. An item is a project, or a result that is a
// project or the error met while producing it; an error item does not end the sequence. After
// the end, `next` keeps answering the end.
template <class S>
concept CandidateSequence = std::movable<S> && requires(S& s) {
    typename S::Item;
    { s.next() } -> std::same_as<std::optional<typename S::Item>>;
};

// Lets a sequence whose coming candidates can start reading their files early do so for the
// next `count` it will hand out; it hands out nothing, and nothing is read, logged or failed
// before its turn. Other sequences do nothing.
template <class S>
void start_candidates_ahead(S& candidates, std::size_t count) {
    if constexpr (requires { candidates.start_ahead(count); }) candidates.start_ahead(count);
}

// Lets a sequence that pairs index candidates with installed copies hand them out uncompared (see
// `CombinedCandidates::defer_pairing`); other sequences do nothing.
template <class S>
void defer_candidate_pairing(S& candidates) {
    if constexpr (requires { candidates.defer_pairing(); }) candidates.defer_pairing();
}

// Candidates that are all known when resolution answers.
template <class T>
class CandidateList {
public:
    using Item = T;

    CandidateList() = default;
    explicit CandidateList(std::vector<T> items) : items_(std::move(items)) {}

    // What is still to come, in order.
    std::size_t remaining() const { return items_.size() - next_; }

    std::optional<T> next() {
        if (next_ == items_.size()) return std::nullopt;
        return std::move(items_[next_++]);
    }

    // Each item's files are asked for once, however often the window moves over it.
    void start_ahead(std::size_t count) {
        const std::size_t end = std::min(items_.size(), next_ + count);
        for (started_ = std::max(started_, next_); started_ < end; ++started_)
            start_item(items_[started_]);
    }

private:
    static void start_item(const T& item) {
        if constexpr (requires { item.has_value(); *item; }) {
            if (item.has_value()) project::prefetch_files(*item);
        } else {
            project::prefetch_files(item);
        }
    }

    std::vector<T> items_;
    std::size_t next_ = 0;
    std::size_t started_ = 0; // items before this were started ahead, or handed out
};

// Every item still to come, in order.
template <CandidateSequence S>
std::vector<typename S::Item> drain_candidates(S& candidates) {
    std::vector<typename S::Item> items;
    while (auto item = candidates.next())
        items.push_back(std::move(*item));
    return items;
}

} // namespace bundra::resolve
