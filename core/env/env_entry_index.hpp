#pragma once

#include "core/env/env_manifest.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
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
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    template <class T>
    using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

    TextMap<std::vector<std::size_t>> by_identifier_;
    TextMap<std::size_t> lib_names_; // how many entries use each name
};

// The name of the entry's directory when it lies under `lib`.
std::optional<std::string_view> env_entry_lib_name(const EnvProject& entry);

} // namespace bundra::env
