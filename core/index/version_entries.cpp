#include "core/index/version_entries.hpp"

#include <unordered_set>

namespace bundra::index {
namespace {

constexpr std::string_view kDigestPrefix = "sha256:";

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool is_sha256_digest(std::string_view text) {
    if (text.size() != kDigestPrefix.size() + 64 || !text.starts_with(kDigestPrefix)) return false;
    for (const char c : text.substr(kDigestPrefix.size())) {
        if (!is_lower_hex(c)) return false;
    }
    return true;
}

std::expected<CheckedVersionEntry, IndexProtocolError> check_entry(std::string_view url, VersionEntry entry) {
    auto version = platform::semver::Version::parse(entry.version);
    if (!version)
        return std::unexpected(
            IndexProtocolError::InvalidSemverVersion{std::string(url), std::move(entry.version), version.error()});
    if (!version->build.empty())
        return std::unexpected(IndexProtocolError::VersionHasBuildMetadata{std::string(url), std::move(entry.version)});
    if (!is_sha256_digest(entry.kpar_digest))
        return std::unexpected(IndexProtocolError::InvalidVersionEntry{std::string(url), std::move(entry.version),
                                                                       "kpar_digest", std::move(entry.kpar_digest)});
    return CheckedVersionEntry{std::move(*version), std::move(entry.usage), entry.kpar_size,
                               entry.kpar_digest.substr(kDigestPrefix.size()), entry.status};
}

} // namespace

std::expected<CheckedVersionEntries, IndexProtocolError> parse_version_entries(std::string_view url,
                                                                               std::vector<VersionEntry> entries) {
    std::vector<CheckedVersionEntry> checked;
    checked.reserve(entries.size());
    for (auto& entry : entries) {
        auto converted = check_entry(url, std::move(entry));
        if (!converted) return std::unexpected(std::move(converted.error()));
        checked.push_back(std::move(*converted));
    }

    // Every repeat is found before any order fault, so a repeated version is always reported
    // as such.
    std::unordered_set<platform::semver::Version> seen;
    seen.reserve(checked.size());
    for (const auto& entry : checked) {
        if (!seen.insert(entry.version).second)
            return std::unexpected(IndexProtocolError::DuplicateVersion{std::string(url), entry.version.to_string()});
    }

    for (std::size_t i = 1; i < checked.size(); ++i) {
        const auto& prev = checked[i - 1].version;
        const auto& curr = checked[i].version;
        if (platform::semver::compare_precedence(prev, curr) != std::strong_ordering::greater)
            return std::unexpected(
                IndexProtocolError::VersionsOutOfOrder{std::string(url), prev.to_string(), curr.to_string()});
    }
    return std::make_shared<const std::vector<CheckedVersionEntry>>(std::move(checked));
}

} // namespace bundra::index
