#pragma once

#include "platform/json/ordered_map.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bundra::operations {

// The symbol index of `.meta.json` (symbol → source path) while a command changes it. The
// entries of one file can be found and removed without scanning the whole index, so a command
// that handles many files stays linear; the index keeps its order throughout.
class SymbolIndexEdit {
public:
    // Two stored paths name the same file when their keys are equal.
    using FileKey = std::string (*)(std::string_view path);

    struct Entry {
        std::string symbol;
        std::string path;
    };

    SymbolIndexEdit(const platform::json::OrderedMap<std::string>& index, FileKey file_key);

    // The entries of the file that `path` names, in index order.
    std::vector<Entry> entries_of(std::string_view path) const;
    // Removes the entries of the file that `path` names; gives them in index order.
    std::vector<Entry> remove_file(std::string_view path);
    // A symbol already present keeps its place and now points to `path`; a new one is appended.
    void insert(std::string symbol, std::string path);

    platform::json::OrderedMap<std::string> to_map() const;

private:
    struct Slot {
        std::string symbol;
        std::string path;
        std::string file;
        bool live = true;
    };

    // Positions of the live slots whose file is `file`, ascending and each once.
    std::vector<std::size_t> positions_of(const std::string& file) const;

    FileKey file_key_;
    std::vector<Slot> slots_;
    std::unordered_map<std::string, std::size_t> by_symbol_;
    // May hold stale positions (slots since removed or moved to another file) and repeats;
    // readers filter them out.
    std::unordered_map<std::string, std::vector<std::size_t>> by_file_;
};

// The path as it is: exact-text matching.
std::string exact_path_key(std::string_view path);
// The path's components: repeated and trailing `/` and inner `.` components do not count.
std::string path_components_key(std::string_view path);

} // namespace bundra::operations
