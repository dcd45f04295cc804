#pragma once

#include "core/env/ascending_positions.hpp"
#include "core/env/env_manifest.hpp"
#include "platform/text/text_table.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace bundra::env {

// The entries of a manifest by identifier, and the names their directories take under `lib`,
// so that finding an entry or a free directory name costs a lookup rather than a walk of every
// entry. The owner keeps it in step with the entries it indexes.
//
// The names are indexed from the start, or (`with_lib_names` false) only once `index_lib_names`
// is called: only an install asks for a free name, and a sync that installs nothing builds no
// table for them.
class EnvEntryIndex {
public:
    EnvEntryIndex() = default;
    explicit EnvEntryIndex(const std::vector<EnvProject>& entries, bool with_lib_names = true);

    // The positions of the entries that carry `identifier`, ascending.
    std::span<const std::size_t> positions(std::string_view identifier) const;
    // The first entry of `version` that carries `identifier`.
    std::optional<std::size_t> first_of_version(const std::vector<EnvProject>& entries, std::string_view identifier,
                                                std::string_view version) const;
    // Whether no identifier is carried by two indexed entries: an indexed entry that carries an
    // identifier is then the only one, and the first of its version.
    bool identifiers_unshared() const { return shared_identifiers_ == 0; }
    // Whether an entry under `lib` has a directory of this name; only once the names are indexed.
    bool lib_name_taken(std::string_view name) const;
    bool lib_names_indexed() const { return lib_names_indexed_; }
    // Indexes the names of the entries at the positions `indexed(position)` tells are in the index
    // (those inserted and not erased since), where the names are not indexed yet.
    template <class Indexed>
    void index_lib_names(const std::vector<EnvProject>& entries, Indexed&& indexed) {
        if (lib_names_indexed_) return;
        start_lib_names(entries);
        for (std::size_t position = 0; position < entries.size(); ++position)
            if (indexed(position)) insert_lib_name(entries[position]);
    }

    void insert(const EnvProject& entry, std::size_t position);
    void erase(const EnvProject& entry, std::size_t position);
    void add_identifier(std::string_view identifier, std::size_t position);

private:
    void start_lib_names(const std::vector<EnvProject>& entries);
    void insert_lib_name(const EnvProject& entry);

    // Flat tables: built for every entry of every sync, they cost a few allocations in all.
    platform::text::TextTable<AscendingPositions> by_identifier_;
    platform::text::TextTable<std::size_t> lib_names_; // how many entries use each name
    bool lib_names_indexed_ = true;
    std::size_t shared_identifiers_ = 0; // identifiers of two positions or more
};

// The name of the entry's directory when it lies under `lib`.
std::optional<std::string_view> env_entry_lib_name(const EnvProject& entry);

} // namespace bundra::env
