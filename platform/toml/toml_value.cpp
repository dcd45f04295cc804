/*
 * Keeps a table's entry vector and its key-to-position index in step, so lookups use the hash map
 * while the vector holds the order.
 */
#include "platform/toml/toml_value.hpp"

namespace platform::toml {

const Value* Table::find(std::string_view key) const {
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
}

Value* Table::find(std::string_view key) {
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
}

void Table::insert_or_assign(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    // The position is taken before the append, and `key` is copied here because the next line
    // moves it away.
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
}

// Order counts: the same pairs inserted in another order compare unequal.
bool Table::operator==(const Table& other) const { return entries_ == other.entries_; }

} // namespace platform::toml
