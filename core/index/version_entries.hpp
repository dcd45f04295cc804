#pragma once

#include "core/index/index_files.hpp"
#include "core/index/index_protocol_error.hpp"
#include "platform/semver/version.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::index {

// One version of a fetched `versions.json` after its checks.
struct CheckedVersionEntry {
    platform::semver::Version version{}; // never with build metadata
    std::vector<model::InterchangeProjectUsageRaw> usage{};
    std::uint64_t kpar_size = 0;
    std::string kpar_digest{}; // 64 lowercase hexadecimal digits, without "sha256:"
    VersionStatus status = VersionStatus::Available;
    friend bool operator==(const CheckedVersionEntry&, const CheckedVersionEntry&) = default;
};

// The checked entries of one `versions.json` in file order, highest version first; read-only
// and shared by everyone who holds them. Being in strict order, the list is its own index by
// version (`find_version_entry`).
using CheckedVersionEntries = std::shared_ptr<const std::vector<CheckedVersionEntry>>;

// Checks the entries of the `versions.json` at `url` (named in messages only), in one pass: each
// version must be a semantic version without build metadata and each digest "sha256:" with 64
// lowercase hexadecimal digits, in file order, the first fault ending the check; then no version
// may repeat; then each version must be strictly higher than the next one. Any fault rejects the
// whole list. A listing is outside input of any length: Ctrl-C stops the check (`Interrupted`).
std::expected<CheckedVersionEntries, IndexProtocolError> parse_version_entries(std::string_view url,
                                                                               std::vector<VersionEntry> entries);

// The entry of exactly `version` (build metadata included) in checked entries, found by halving
// the list; null when the list does not hold it.
const CheckedVersionEntry* find_version_entry(const std::vector<CheckedVersionEntry>& entries,
                                              const platform::semver::Version& version);

} // namespace bundra::index
