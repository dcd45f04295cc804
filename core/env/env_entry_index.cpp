#include "core/env/env_entry_index.hpp"

#include "core/env/env_entry_dir_name.hpp"
#include "platform/fs/path.hpp"

#include <algorithm>

namespace bundra::env {

std::optional<std::string_view> env_entry_lib_name(const EnvProject& entry) {
    // A path without a last name (one ending in `..`) names no directory of its own.
    if (!env_entry_in_lib_dir(entry)) return std::nullopt;
    return platform::fs::file_name(entry.path);
}

EnvEntryIndex::EnvEntryIndex(const std::vector<EnvProject>& entries) {
    // Mostly one identifier and one name per entry: room for them at once, never rehashed.
    by_identifier_.reserve(entries.size());
    lib_names_.reserve(entries.size());
    for (std::size_t position = 0; position < entries.size(); ++position)
        insert(entries[position], position);
}

std::span<const std::size_t> EnvEntryIndex::positions(std::string_view identifier) const {
    const auto found = by_identifier_.find(identifier);
    if (found == by_identifier_.end()) return {};
    return found->second;
}

std::optional<std::size_t> EnvEntryIndex::first_of_version(const std::vector<EnvProject>& entries,
                                                           std::string_view identifier,
                                                           std::string_view version) const {
    for (const std::size_t position : positions(identifier))
        if (entries[position].version == version) return position;
    return std::nullopt;
}

bool EnvEntryIndex::lib_name_taken(std::string_view name) const { return lib_names_.contains(name); }

void EnvEntryIndex::insert(const EnvProject& entry, std::size_t position) {
    for (const std::string& identifier : entry.identifiers)
        add_identifier(identifier, position);
    if (const auto name = env_entry_lib_name(entry)) {
        auto found = lib_names_.find(*name);
        if (found == lib_names_.end()) found = lib_names_.emplace(std::string(*name), 0).first;
        ++found->second;
    }
}

void EnvEntryIndex::erase(const EnvProject& entry, std::size_t position) {
    for (const std::string& identifier : entry.identifiers) {
        const auto found = by_identifier_.find(std::string_view(identifier));
        if (found == by_identifier_.end()) continue;
        std::erase(found->second, position);
        if (found->second.empty()) by_identifier_.erase(found);
    }
    if (const auto name = env_entry_lib_name(entry)) {
        const auto found = lib_names_.find(*name);
        if (found != lib_names_.end() && --found->second == 0) lib_names_.erase(found);
    }
}

void EnvEntryIndex::add_identifier(std::string_view identifier, std::size_t position) {
    auto found = by_identifier_.find(identifier);
    if (found == by_identifier_.end()) found = by_identifier_.emplace(std::string(identifier), std::vector<std::size_t>{}).first;
    auto& positions = found->second;
    // An entry listing an identifier twice is indexed once.
    const auto at = std::ranges::lower_bound(positions, position);
    if (at == positions.end() || *at != position) positions.insert(at, position);
}

} // namespace bundra::env
