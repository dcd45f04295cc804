/*
 * Keeps lookup tables over a list of entries: from an identifier to the positions of the entries
 * that carry it and, once switched on, from a name under `lib` to the number of entries using it.
 * The entries stay with the caller, who has to report changes through insert and erase to keep the
 * tables in step. shared_identifiers_ is adjusted whenever an identifier passes between one and
 * two positions.
 */
#include "core/env/env_entry_index.hpp"

#include "core/env/env_entry_dir_name.hpp"
#include "platform/fs/path.hpp"

namespace bundra::env {

std::optional<std::string_view> env_entry_lib_name(const EnvProject& entry) {
    // The path every install makes, `lib/{name}`, told in place: every entry of every sync passes
    // here.
    constexpr std::string_view lib = "lib/";
    // `lib/foo` gives `foo` at once, while `lib/`, `lib/..` and `lib/foo/bar` fall through to the
    // general handling below.
    if (entry.path.size() > lib.size() && entry.path.starts_with(lib)) {
        const std::string_view name = std::string_view(entry.path).substr(lib.size());
        if (name != "." && name != ".." && name.find('/') == std::string_view::npos) return name;
    }
    // A path without a last name (one ending in `..`) names no directory of its own.
    if (!env_entry_in_lib_dir(entry)) return std::nullopt;
    return platform::fs::file_name(entry.path);
}

EnvEntryIndex::EnvEntryIndex(const std::vector<EnvProject>& entries, bool with_lib_names) : lib_names_indexed_(false) {
    // Mostly one identifier per entry: room for them at once, never grown.
    std::size_t identifiers = 0;
    std::size_t identifier_bytes = 0;
    for (const EnvProject& entry : entries) {
        identifiers += entry.identifiers.size();
        identifier_bytes += entry.identifiers.total_bytes();
    }
    by_identifier_ = platform::text::TextTable<AscendingPositions>(identifiers, identifier_bytes);
    // lib_names_indexed_ is still false here, so insert adds identifiers only and the lib names
    // wait for their own pass.
    for (std::size_t position = 0; position < entries.size(); ++position)
        insert(entries[position], position);
    if (with_lib_names) index_lib_names(entries, [](std::size_t) { return true; });
}

void EnvEntryIndex::start_lib_names(const std::vector<EnvProject>& entries) {
    // Mostly one name per entry: room for them at once, never grown.
    std::size_t path_bytes = 0;
    for (const EnvProject& entry : entries)
        path_bytes += entry.path.size();
    // Replaces the table, so counts gathered earlier are gone; from here on insert and erase keep
    // the new ones current.
    lib_names_ = platform::text::TextTable<std::size_t>(entries.size(), path_bytes);
    lib_names_indexed_ = true;
}

void EnvEntryIndex::insert_lib_name(const EnvProject& entry) {
    // Counted, not just marked: `lib/a` and `lib/x/a` both give `a`, which stays taken until both
    // entries are erased.
    if (const auto name = env_entry_lib_name(entry)) ++lib_names_[*name];
}

// The span borrows from the index, so it should not be kept across an insert or erase. An unknown
// identifier gives an empty span.
std::span<const std::size_t> EnvEntryIndex::positions(std::string_view identifier) const {
    const AscendingPositions* found = by_identifier_.find(identifier);
    if (!found) return {};
    return found->view();
}

// `entries` must be the list the index describes, since the stored positions are used on it
// without a bounds check.
std::optional<std::size_t> EnvEntryIndex::first_of_version(const std::vector<EnvProject>& entries,
                                                           std::string_view identifier,
                                                           std::string_view version) const {
    for (const std::size_t position : positions(identifier))
        if (entries[position].version == version) return position;
    return std::nullopt;
}

bool EnvEntryIndex::lib_name_taken(std::string_view name) const { return lib_names_.contains(name); }

void EnvEntryIndex::insert(const EnvProject& entry, std::size_t position) {
    for (const std::string_view identifier : entry.identifiers)
        add_identifier(identifier, position);
    if (lib_names_indexed_) insert_lib_name(entry);
}

// `entry` must still have the identifiers and path it was inserted with, as both are read to find
// what to take out. The positions of other entries are not renumbered.
void EnvEntryIndex::erase(const EnvProject& entry, std::size_t position) {
    for (const std::string_view identifier : entry.identifiers) {
        AscendingPositions* found = by_identifier_.find(identifier);
        if (!found) continue;
        const std::size_t before = found->view().size();
        found->remove(position);
        // Lowered only on the step from two to one. With positions 1 and 4, erasing 4 lowers it
        // once, even if the entry lists the identifier twice, because the second round starts from
        // one.
        if (before == 2 && found->view().size() == 1) --shared_identifiers_;
        if (found->empty()) by_identifier_.erase(identifier);
    }
    if (!lib_names_indexed_) return;
    if (const auto name = env_entry_lib_name(entry)) {
        std::size_t* count = lib_names_.find(*name);
        // The name has to go at zero, as lib_name_taken asks only whether it is in the table and
        // does not read the count.
        if (count && --*count == 0) lib_names_.erase(*name);
    }
}

// An entry listing an identifier twice is indexed once.
void EnvEntryIndex::add_identifier(std::string_view identifier, std::size_t position) {
    AscendingPositions& positions = by_identifier_[identifier];
    const std::size_t before = positions.view().size();
    positions.add(position);
    // Counts identifiers, not entries: a third position for the same identifier changes nothing.
    if (before == 1 && positions.view().size() == 2) ++shared_identifiers_;
}

} // namespace bundra::env
