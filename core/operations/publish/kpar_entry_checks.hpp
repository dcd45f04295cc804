#pragma once

#include "core/operations/publish/publish_error.hpp"
#include "platform/zip/zip_reader.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bundra::operations {

// No two entries' data may share a byte of the file: a zip whose entries overlap can show
// different contents to different readers. `kpar_path` is for messages.
std::expected<void, PublishError> check_no_overlapping_entries(platform::zip::ZipReader& zip,
                                                               std::string_view kpar_path);

// The file entries of an archive to be published, each with whether a check has accounted for
// it; what stays unaccounted is refused.
class KparEntryTable {
public:
    // Checks every entry's path, type, encryption, compression and permissions, in archive
    // order, and enters the files.
    static std::expected<KparEntryTable, PublishError> read(const platform::zip::ZipReader& zip,
                                                            std::string_view kpar_path);

    // Marks the file accounted for; false when the archive has no such file.
    bool mark_accounted(std::string_view name);
    // The first file in archive order that nothing accounted for.
    std::optional<std::string> first_unaccounted() const;

private:
    std::vector<std::string> names_;
    std::vector<bool> accounted_;
    std::unordered_map<std::string, std::size_t> positions_;
};

} // namespace bundra::operations
