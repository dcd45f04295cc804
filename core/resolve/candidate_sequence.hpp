#pragma once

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

private:
    std::vector<T> items_;
    std::size_t next_ = 0;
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
