#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace bundra::env {

// A set of positions in a list, ascending. Mostly one each (one entry per identifier): that one
// is held in place, and only a second one makes a vector.
class AscendingPositions {
public:
    std::span<const std::size_t> view() const {
        if (!many_.empty()) return many_;
        return holds_one_ ? std::span<const std::size_t>(&one_, 1) : std::span<const std::size_t>{};
    }
    bool empty() const { return !holds_one_ && many_.empty(); }

    void add(std::size_t position) {
        if (empty()) {
            one_ = position;
            holds_one_ = true;
            return;
        }
        if (many_.empty()) {
            if (one_ == position) return;
            many_ = {std::min(one_, position), std::max(one_, position)};
            holds_one_ = false;
            return;
        }
        const auto at = std::ranges::lower_bound(many_, position);
        if (at == many_.end() || *at != position) many_.insert(at, position);
    }

    void remove(std::size_t position) {
        if (many_.empty()) {
            if (holds_one_ && one_ == position) holds_one_ = false;
            return;
        }
        const auto at = std::ranges::lower_bound(many_, position);
        if (at != many_.end() && *at == position) many_.erase(at);
        if (many_.size() == 1) {
            one_ = many_.front();
            holds_one_ = true;
            many_ = {};
        }
    }

private:
    std::size_t one_ = 0;
    bool holds_one_ = false;             // whether `one_` is the one position (`many_` empty)
    std::vector<std::size_t> many_ = {}; // two or more, or empty
};

} // namespace bundra::env
