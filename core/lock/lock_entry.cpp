/*
 * Builds a lock entry from records already in memory, reading no files. Solved dependencies and
 * the input project both get their entries here, so the two kinds are recorded alike.
 */
#include "core/lock/lock_entry.hpp"

#include "core/project/usage_project_iri.hpp"
#include "platform/error/internal_error.hpp"

namespace bundra::lock {

Project lock_entry_from_records(const ProjectRecords& records, std::vector<std::string> identifiers,
                                std::vector<Source> sources) {
    const auto& [raw_info, info, meta] = records;
    Project entry;
    entry.publisher = raw_info.publisher;
    entry.name = raw_info.name;
    entry.version = raw_info.version;
    // Summed first so that the packed list can reserve once: symbols `ab` and `cde` ask for 2
    // texts and 5 bytes.
    std::size_t export_bytes = 0;
    for (const auto& [symbol, path] : meta.index)
        export_bytes += symbol.size();
    entry.exports.reserve(meta.index.size(), export_bytes);
    for (const auto& [symbol, path] : meta.index)
        entry.exports.push_back(symbol);
    entry.identifiers = platform::text::PackedTexts(identifiers);
    for (const auto& usage : info.usage) {
        // Checked information holds no usage of unknown form.
        auto iri = project::usage_project_iri(usage);
        // Getting here means the caller broke the precondition, so it is thrown as an internal
        // error instead of joining the failures callers handle.
        if (!iri) throw platform::InternalError(platform::format_error_chain(iri.error()));
        entry.usages.push_back(std::move(*iri));
    }
    entry.sources = std::move(sources);
    return entry;
}

} // namespace bundra::lock
