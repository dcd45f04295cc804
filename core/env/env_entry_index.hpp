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
class EnvEntryIndex {
public:
    EnvEntryIndex() = default;
    explicit EnvEntryIndex(const std::vector<EnvProject>& entries);

    // The positions of the entries that carry `identifier`, ascending.
    std::span<const std::size_t> positions(std::string_view identifier) const;
    // The first entry of `version` that carries `identifier`.
    std::optional<std::size_t> first_of_version(const std::vector<EnvProject>& entries, std::string_view identifier,
                                                std::string_view version) const;
    // Whether an entry under `lib` has a directory of this name.
    bool lib_name_taken(std::string_view name) const;

    void insert(const EnvProject& entry, std::size_t position);
    void erase(const EnvProject& entry, std::size_t position);
    void add_identifier(std::string_view identifier, std::size_t position);

private:
    // Flat tables: built for every entry of every sync, they cost a few allocations in all.
    platform::text::TextTable<AscendingPositions> by_identifier_;
    platform::text::TextTable<std::size_t> lib_names_; // how many entries use each name
};

// The name of the entry's directory when it lies under `lib`.
std::optional<std::string_view> env_entry_lib_name(const EnvProject& entry);

} // namespace bundra::env
