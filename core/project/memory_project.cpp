/*
 * Serves a project's source texts and its checksum straight from the value held in memory. Reading
 * a source looks its path up among the stored texts; the checksum method wraps the free function,
 * which runs the shared canonical checksum over the project and turns each failure into this
 * kind's own error.
 */
#include "core/project/memory_project.hpp"

namespace bundra::project {

std::expected<MemorySourceReader, MemoryProjectError> MemoryProject::read_source(std::string_view path) const {
    const auto text = files.find(std::string(path));
    if (text == files.end())
        return std::unexpected(MemoryProjectError(MemoryProjectError::FileNotFound{std::string(path)}));
    return MemorySourceReader(text->second);
}

std::expected<std::optional<StoredChecksum>, MemoryProjectError> MemoryProject::stored_checksum_hex() const {
    auto checksum = memory_project_checksum_hex(*this);
    if (!checksum) return std::unexpected(std::move(checksum.error()));
    return std::move(*checksum);
}

std::expected<StoredChecksum, MemoryProjectError> memory_project_checksum_hex(const MemoryProject& project) {
    using Canonical = CanonicalizationError<MemoryProjectError>;
    auto checksum = canonical_checksum_async(project);
    if (!checksum) {
        // In-memory readers cannot fail part-way, but keep the error rather than lose it.
        if (const auto* file = std::get_if<Canonical::FileRead>(&checksum.error().variant()))
            return std::unexpected(MemoryProjectError(MemoryProjectError::IoRead{file->error}));
        // Every alternative but `FileRead` has to be `ProjectRead` here: `std::get` throws
        // `std::bad_variant_access` on another one.
        return std::unexpected(std::get<Canonical::ProjectRead>(checksum.error().variant()).error);
    }
    // An empty result becomes an error, so a successful `stored_checksum_hex` always holds a
    // value.
    if (!*checksum) return std::unexpected(MemoryProjectError(MemoryProjectError::MissingInfoMeta{}));
    return StoredChecksum::project(std::move(**checksum));
}

} // namespace bundra::project
