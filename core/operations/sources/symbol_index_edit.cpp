/*
 * Edits a symbol index through a list of slots and two lookup maps, one by symbol and one by file
 * key. A slot keeps its position for the life of the edit: removal only marks it dead, so
 * positions held in the maps stay right and the order survives. Moving a symbol to another file
 * leaves its old position behind in the former bucket, and lookups check each position against its
 * slot. `to_map` writes out the live slots in order.
 */
#include "core/operations/sources/symbol_index_edit.hpp"

#include "platform/fs/path.hpp"

#include <algorithm>

namespace bundra::operations {

SymbolIndexEdit::SymbolIndexEdit(const platform::json::OrderedMap<std::string>& index, FileKey file_key)
    : file_key_(file_key) {
    slots_.reserve(index.size());
    for (const auto& [symbol, path] : index)
        insert(symbol, path);
}

std::vector<std::size_t> SymbolIndexEdit::positions_of(const std::string& file) const {
    std::vector<std::size_t> positions;
    const auto bucket = by_file_.find(file);
    if (bucket == by_file_.end()) return positions;
    for (const std::size_t position : bucket->second) {
        if (slots_[position].live && slots_[position].file == file) positions.push_back(position);
    }
    // Moves append to a bucket, so it can be out of order or repeat. If slot 0 goes from `a` to
    // `b` and back while slot 3 is in `a`, the bucket of `a` is 0, 3, 0 and comes out as 0, 3.
    std::ranges::sort(positions);
    const auto repeats = std::ranges::unique(positions);
    positions.erase(repeats.begin(), repeats.end());
    return positions;
}

std::vector<SymbolIndexEdit::Entry> SymbolIndexEdit::entries_of(std::string_view path) const {
    std::vector<Entry> entries;
    for (const std::size_t position : positions_of(file_key_(path)))
        entries.push_back({slots_[position].symbol, slots_[position].path});
    return entries;
}

std::vector<SymbolIndexEdit::Entry> SymbolIndexEdit::remove_file(std::string_view path) {
    const std::string file = file_key_(path);
    std::vector<Entry> removed;
    for (const std::size_t position : positions_of(file)) {
        Slot& slot = slots_[position];
        slot.live = false;
        // Must come before the symbol is moved out of the slot below. With the symbol forgotten,
        // inserting it again appends a new slot at the end.
        by_symbol_.erase(slot.symbol);
        removed.push_back({std::move(slot.symbol), std::move(slot.path)});
    }
    by_file_.erase(file);
    return removed;
}

void SymbolIndexEdit::insert(std::string symbol, std::string path) {
    std::string file = file_key_(path);
    if (const auto found = by_symbol_.find(symbol); found != by_symbol_.end()) {
        Slot& slot = slots_[found->second];
        slot.path = std::move(path);
        // Two spellings with one key change only the stored path; pushing the position again would
        // just add a repeat.
        if (slot.file != file) {
            by_file_[file].push_back(found->second);
            slot.file = std::move(file);
        }
        return;
    }
    const std::size_t position = slots_.size();
    by_symbol_.emplace(symbol, position);
    by_file_[file].push_back(position);
    slots_.push_back({std::move(symbol), std::move(path), std::move(file)});
}

platform::json::OrderedMap<std::string> SymbolIndexEdit::to_map() const {
    platform::json::OrderedMap<std::string> index;
    for (const auto& slot : slots_) {
        if (slot.live) index.insert_or_assign(slot.symbol, slot.path);
    }
    return index;
}

std::string exact_path_key(std::string_view path) { return std::string(path); }

std::string path_components_key(std::string_view path) {
    std::string key;
    key.reserve(path.size() + 1);
    // A name never holds `/`, so ending each component with one keeps keys apart.
    for (const auto& component : platform::fs::components(path))
        key.append(component.text).push_back('/');
    return key;
}

} // namespace bundra::operations
