/*
 * Vets the entries of an archive before it is published and keeps account of its files. One pass
 * refuses entries whose data ranges meet; another checks each entry's own properties and builds a
 * table of file names in archive order. Callers then mark the names they can explain and ask for
 * the first one left over. In the table, a name's position indexes both the name list and the
 * marks, so the three containers have to grow together.
 */
#include "core/operations/publish/kpar_entry_checks.hpp"

#include <iterator>
#include <map>

namespace bundra::operations {
namespace {

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint32_t kSymlinkType = 0120000;
constexpr std::uint32_t kExecuteBits = 0111;

template <class Variant>
std::unexpected<PublishError> entry_failure(Variant variant) {
    return std::unexpected(PublishError(std::move(variant)));
}

// What one entry may not be; a file comes back as its name, a directory as nothing.
std::expected<std::optional<std::string>, PublishError> checked_entry(platform::zip::ZipEntry entry) {
    if (auto path = model::check_unix_relative_path(entry.name, {.allow_directory = true}); !path)
        return entry_failure(PublishError::InvalidPathInArchive{std::move(path.error())});
    // The mode is absent for some entries, and then neither this test nor the one for execute bits
    // applies. The whole mask must match: a link's 0120777 gives 0120000, while a regular file's
    // 0100644 gives only 0100000.
    if (entry.unix_mode && (*entry.unix_mode & kSymlinkType) == kSymlinkType)
        return entry_failure(PublishError::Symlink{entry.name});
    if (entry.encrypted) return entry_failure(PublishError::Encrypted{entry.name});
    // Directories return here, ahead of the execute-bit test, because directory modes normally
    // carry those bits.
    if (entry.name.ends_with('/') || entry.name.ends_with('\\')) {
        if (entry.method != kStored) return entry_failure(PublishError::CompressedDirEntry{entry.name, entry.method});
        return std::nullopt;
    }
    if (entry.method != kDeflated) return entry_failure(PublishError::UnsupportedCompression{entry.name, entry.method});
    if (entry.unix_mode && (*entry.unix_mode & kExecuteBits) != 0) return entry_failure(PublishError::ExecInArchive{entry.name});
    return std::move(entry.name);
}

} // namespace

std::expected<void, PublishError> check_no_overlapping_entries(platform::zip::ZipReader& zip,
                                                               std::string_view kpar_path) {
    // The ranges met so far, disjoint, by first byte; each holds its last byte. A new range can
    // only meet its two neighbours, so each entry costs one lookup.
    std::map<std::uint64_t, std::uint64_t> ranges;
    for (std::size_t i = 0; i < zip.size(); ++i) {
        auto entry = zip.entry_info(i);
        if (!entry) return entry_failure(PublishError::KparReadZip{std::move(entry.error()), std::string(kpar_path)});
        // An entry without data occupies no bytes, so it can share an offset with another entry
        // and is left out.
        if (entry->compressed_size == 0) continue;
        auto start = zip.data_offset(i);
        if (!start) return entry_failure(PublishError::KparReadZip{std::move(start.error()), std::string(kpar_path)});
        const std::uint64_t last = *start + entry->compressed_size;
        // `next` is the first range starting at or after this one, and its predecessor starts
        // before it. With 100→150 recorded, a start of 120 finds no `next`, but the predecessor's
        // 150 reaches past 120 and the archive is refused.
        const auto next = ranges.lower_bound(*start);
        if (next != ranges.end() && next->first <= last) return entry_failure(PublishError::OverlappingFiles{});
        if (next != ranges.begin() && std::prev(next)->second >= *start) return entry_failure(PublishError::OverlappingFiles{});
        ranges.emplace(*start, last);
    }
    return {};
}

std::expected<KparEntryTable, PublishError> KparEntryTable::read(const platform::zip::ZipReader& zip,
                                                                 std::string_view kpar_path) {
    KparEntryTable table;
    for (std::size_t i = 0; i < zip.size(); ++i) {
        // Described, not refused: an encrypted or unknown-method entry gets its own refusal.
        auto entry = zip.entry_info(i);
        if (!entry) return entry_failure(PublishError::KparReadZip{std::move(entry.error()), std::string(kpar_path)});
        auto file = checked_entry(std::move(*entry));
        if (!file) return std::unexpected(std::move(file.error()));
        // A repeated name has still passed its checks, but keeps the position of its first
        // appearance and adds no second row.
        if (!*file || table.positions_.contains(**file)) continue;
        // The position is taken before the name is appended, and the name is copied here before
        // the next line moves it away.
        table.positions_.emplace(**file, table.names_.size());
        table.names_.push_back(std::move(**file));
        table.accounted_.push_back(false);
    }
    return table;
}

bool KparEntryTable::mark_accounted(std::string_view name) {
    // The map is keyed by `std::string`, hence the temporary. Marking the same name twice is
    // harmless and returns true again.
    const auto found = positions_.find(std::string(name));
    if (found == positions_.end()) return false;
    accounted_[found->second] = true;
    return true;
}

std::optional<std::string> KparEntryTable::first_unaccounted() const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (!accounted_[i]) return names_[i];
    }
    return std::nullopt;
}

} // namespace bundra::operations
