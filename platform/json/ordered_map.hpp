#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::json {

// A map from text keys that keeps its entries in insertion order. Inserting a key that is
// already there replaces its value and leaves the key at its first position.
template <class V>
class OrderedMap {
public:
    using Entry = std::pair<std::string, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;
    using iterator = typename std::vector<Entry>::iterator;

    OrderedMap() = default;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }

    const V* find(std::string_view key) const {
        const std::size_t i = index_of(key);
        return i == entries_.size() ? nullptr : &entries_[i].second;
    }
    V* find(std::string_view key) {
        const std::size_t i = index_of(key);
        return i == entries_.size() ? nullptr : &entries_[i].second;
    }
    bool contains(std::string_view key) const { return index_of(key) != entries_.size(); }

    // Returns the stored value.
    V& insert_or_assign(std::string key, V value) {
        const std::size_t i = index_of(key);
        if (i < entries_.size()) {
            entries_[i].second = std::move(value);
            return entries_[i].second;
        }
        add_to_index(key);
        entries_.emplace_back(std::move(key), std::move(value));
        return entries_.back().second;
    }

    // Equal maps hold equal entries in the same order.
    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

private:
    // Up to this many entries a scan is faster than hashing.
    static constexpr std::size_t kIndexThreshold = 8;

    static std::size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

    std::size_t index_of(std::string_view key) const {
        if (slots_.empty()) {
            for (std::size_t i = 0; i < entries_.size(); ++i) {
                if (entries_[i].first == key) return i;
            }
            return entries_.size();
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash(key) & mask;; slot = (slot + 1) & mask) {
            if (slots_[slot] == 0) return entries_.size();
            if (entries_[slots_[slot] - 1].first == key) return slots_[slot] - 1;
        }
    }

    // Called before the new key is appended to entries_.
    void add_to_index(const std::string& key) {
        if (slots_.empty() && entries_.size() < kIndexThreshold) return;
        if ((entries_.size() + 1) * 2 > slots_.size()) {
            rebuild_index((entries_.size() + 1) * 4);
        }
        place(key, entries_.size());
    }

    void rebuild_index(std::size_t minimum_slots) {
        std::size_t size = 16;
        while (size < minimum_slots)
            size *= 2;
        slots_.assign(size, 0);
        for (std::size_t i = 0; i < entries_.size(); ++i)
            place(entries_[i].first, i);
    }

    void place(std::string_view key, std::size_t index) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash(key) & mask;
        while (slots_[slot] != 0)
            slot = (slot + 1) & mask;
        slots_[slot] = index + 1;
    }

    std::vector<Entry> entries_;
    // Open addressing over positions in entries_ (plus one; 0 marks a free slot), kept only
    // once the map has grown past a few entries. Positions survive copies and moves.
    std::vector<std::size_t> slots_;
};

} // namespace platform::json
