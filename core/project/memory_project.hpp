#pragma once

#include "core/model/project_contents.hpp"
#include "core/project/canonical_checksum.hpp"
#include "core/project/lock_source.hpp"
#include "core/project/memory_project_error.hpp"
#include "core/project/memory_source_reader.hpp"
#include "core/project/project_reader.hpp"
#include "core/project/stored_checksum.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::project {

// A project held in memory, built complete by its user: the records, the source texts by
// project-relative path, and the lock sources it hands out as they are. Nothing touches the
// file system, and no operation changes the value.
struct MemoryProject : model::ProjectContents {
    using Error = MemoryProjectError;

    std::vector<Source> recorded_sources{};

    std::expected<ProjectFiles, Error> read_project() const { return ProjectFiles(info, meta); }
    auto read_info() const { return default_read_info(*this); }
    auto read_meta() const { return default_read_meta(*this); }
    auto read_version() const { return default_read_version(*this); }
    auto read_usages() const { return default_read_usages(*this); }
    // Looks the path up exactly as given; the reader borrows the stored text.
    std::expected<MemorySourceReader, Error> read_source(std::string_view path) const;
    std::expected<std::vector<Source>, Error> lock_sources(const LockContext&) const { return recorded_sources; }
    auto checksum_canonical_hex() const { return canonical_checksum_async(*this); }
    // Always the `Project` form; a project without both records has none to give.
    std::expected<std::optional<StoredChecksum>, Error> stored_checksum_hex() const;
};

std::expected<StoredChecksum, MemoryProjectError> memory_project_checksum_hex(const MemoryProject& project);

} // namespace bundra::project
