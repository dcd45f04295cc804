/*
 * Checks a fetched version list once and then answers lookups in it by binary search. Each entry
 * is converted and compared with the one before it in a single pass, and a list in strict
 * descending order is returned as shared, read-only data. Only a list with an order fault pays for
 * the search for repeats. The lookup relies on the order established here, so it must be given
 * only lists that passed these checks.
 */
#include "core/index/version_entries.hpp"

#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/interrupt/interrupted_error.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>

namespace bundra::index {
namespace {

constexpr std::string_view kDigestPrefix = "sha256:";

// Uppercase digits are refused, so a digest has just one accepted spelling.
bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

bool is_sha256_digest(std::string_view text) {
    // The prefix has 7 characters, so only a text of exactly 71 gets as far as the digit check.
    if (text.size() != kDigestPrefix.size() + 64 || !text.starts_with(kDigestPrefix)) return false;
    for (const char c : text.substr(kDigestPrefix.size())) {
        if (!is_lower_hex(c)) return false;
    }
    return true;
}

// Consumes the entry and reports its first fault, in the order version syntax, build metadata,
// digest. Usage, size and status are passed on as they came.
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

// The first entry, in file order, whose version an earlier entry has already; null when none does.
// The versions are looked at where they lie, not copied.
const CheckedVersionEntry* first_repeat(const std::vector<CheckedVersionEntry>& checked) {
    const auto hash = [](const platform::semver::Version* v) { return std::hash<platform::semver::Version>{}(*v); };
    const auto same = [](const platform::semver::Version* a, const platform::semver::Version* b) { return *a == *b; };
    // The set holds pointers but hashes and compares the versions they point to; comparing
    // addresses would never find a repeat. The vector must not change while the set is in use.
    std::unordered_set<const platform::semver::Version*, decltype(hash), decltype(same)> seen(checked.size(), hash,
                                                                                              same);
    for (const auto& entry : checked) {
        if (!seen.insert(&entry.version).second) return &entry;
    }
    return nullptr;
}

} // namespace

std::expected<CheckedVersionEntries, IndexProtocolError> parse_version_entries(std::string_view url,
                                                                               std::vector<VersionEntry> entries) {
    std::vector<CheckedVersionEntry> checked;
    checked.reserve(entries.size());
    // The first order fault, met while checking the entries.
    std::optional<std::size_t> out_of_order;
    for (auto& entry : entries) {
        // Asked before each entry, so a long list stops soon after the interrupt and no partial
        // result is returned.
        if (platform::interrupt::interrupt_requested())
            return std::unexpected(IndexProtocolError::Interrupted{platform::interrupt::InterruptedError()});
        auto converted = check_entry(url, std::move(entry));
        if (!converted) return std::unexpected(std::move(converted.error()));
        checked.push_back(std::move(*converted));
        const std::size_t at = checked.size() - 1;
        // Equal precedence counts as a fault too, which is how neighbouring repeats are noticed.
        // For 2.0.0, 1.0.0, 1.5.0 the fault is at position 2, and the error later names 1.0.0 and
        // 1.5.0. The pass goes on after it, because a later entry with a malformed version or
        // digest is reported in preference to the order.
        if (at > 0 && !out_of_order &&
            platform::semver::compare_precedence(checked[at - 1].version, checked[at].version) !=
                std::strong_ordering::greater)
            out_of_order = at;
    }
    if (!out_of_order) return std::make_shared<const std::vector<CheckedVersionEntry>>(std::move(checked));

    // A list in strict order repeats nothing; any other is searched for repeats first, so a
    // repeated version is always reported as such.
    if (const auto* repeated = first_repeat(checked))
        return std::unexpected(IndexProtocolError::DuplicateVersion{std::string(url), repeated->version.to_string()});
    const auto& prev = checked[*out_of_order - 1].version;
    const auto& curr = checked[*out_of_order].version;
    return std::unexpected(
        IndexProtocolError::VersionsOutOfOrder{std::string(url), prev.to_string(), curr.to_string()});
}

const CheckedVersionEntry* find_version_entry(const std::vector<CheckedVersionEntry>& entries,
                                              const platform::semver::Version& version) {
    // Finds the first entry that is not higher than the wanted version. In 3.0.0, 2.0.0, 1.0.0,
    // both 2.0.0 and 2.5.0 lead to position 1.
    const auto found = std::ranges::partition_point(entries, [&](const CheckedVersionEntry& entry) {
        return platform::semver::compare_precedence(entry.version, version) == std::strong_ordering::greater;
    });
    // The equality test separates a hit from a mere neighbour: 2.5.0 above landed on 2.0.0 and
    // gives null. It also turns away 2.0.0+x, which has the same precedence as 2.0.0 but is not
    // equal to it. The pointer leads into the caller's vector and lasts no longer than that.
    return found != entries.end() && found->version == version ? &*found : nullptr;
}

} // namespace bundra::index
