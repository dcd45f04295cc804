/*
 * Lists the files that a project's metadata names, with a set beside the result so that repeats
 * drop out while the order stays.
 */
#include "core/env/meta_checksum_paths.hpp"

#include <string_view>
#include <unordered_set>

namespace bundra::env {

std::vector<std::string> meta_checksum_paths(const model::InterchangeProjectMetadataRaw& metadata) {
    std::vector<std::string> paths;
    // Views into the record, which outlives this call.
    std::unordered_set<std::string_view> seen;
    const auto add = [&](const std::string& path) {
        if (seen.insert(path).second) paths.push_back(path);
    };
    if (metadata.checksum) {
        for (const auto& [path, checksum] : *metadata.checksum)
            add(path);
    }
    // With `a`, `b` from `checksum` and `b`, `c` here, the result is `a`, `b`, `c`.
    for (const auto& [symbol, path] : metadata.index)
        add(path);
    return paths;
}

} // namespace bundra::env
