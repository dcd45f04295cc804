/*
 * Turns the standard library texts built into the program into project contents grouped by IRI.
 * Both JSON texts of an entry must decode, and the first one that does not ends the whole call
 * with an exception, so no partial table comes back.
 */
#include "core/model/stdlib_projects.hpp"

#include "core/model/project_info_json.hpp"
#include "core/model/project_metadata_json.hpp"
#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace {

template <class T>
T embedded_or_throw(platform::json::Result<T> read, std::string_view iri, std::string_view file) {
    if (!read)
        throw platform::InternalError(
            fmt::format("embedded {} of `{}` does not read: {}", file, iri, read.error().message()));
    return std::move(*read);
}

ProjectContents stdlib_project(const StdlibText& entry) {
    ProjectContents project;
    project.info = embedded_or_throw(decode_project_info(entry.info_json), entry.iri, ".project.json");
    project.meta = embedded_or_throw(decode_project_metadata(entry.meta_json), entry.iri, ".meta.json");
    return project;
}

} // namespace

StdlibTable parse_stdlib_table(std::span<const StdlibText> entries) {
    StdlibTable table;
    // Entries that share an IRI are appended to one list in the order of `entries`, so a repeated
    // IRI replaces nothing.
    for (const auto& entry : entries)
        table[std::string(entry.iri)].push_back(stdlib_project(entry));
    return table;
}

StdlibTable stdlib_projects() { return parse_stdlib_table(stdlib_texts()); }

} // namespace bundra::model
