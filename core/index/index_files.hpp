#pragma once

#include "core/model/project_usage.hpp"
#include "platform/json/json_decode.hpp"
#include "platform/json/json_error.hpp"
#include "platform/json/json_writer.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::index {

// Whether an index still takes new versions of a project.
enum class ProjectStatus { Available, Removed };
// Whether a version is offered: yanked versions are still served when asked for by name,
// removed ones never.
enum class VersionStatus { Available, Yanked, Removed };

// One element of `projects` in `index.json`. The IRI is kept as written, unchecked.
struct IndexProject {
    std::string iri{};
    ProjectStatus status = ProjectStatus::Available;
    friend bool operator==(const IndexProject&, const IndexProject&) = default;
};

// `index.json`: the projects of an index in file order.
struct IndexJson {
    std::vector<IndexProject> projects{};
    friend bool operator==(const IndexJson&, const IndexJson&) = default;
};

// One element of `versions` in a project's `versions.json`, as read: the version and the digest
// are texts that only `parse_version_entries` checks. A size read from a file is never zero.
struct VersionEntry {
    std::string version{};
    std::vector<model::InterchangeProjectUsageRaw> usage{};
    std::uint64_t kpar_size = 0;
    std::string kpar_digest{}; // "sha256:" and 64 lowercase hexadecimal digits in a good file
    VersionStatus status = VersionStatus::Available;
    friend bool operator==(const VersionEntry&, const VersionEntry&) = default;
};

// `versions.json`: newest version first in a well-formed index.
struct VersionsJson {
    std::vector<VersionEntry> versions{};
    friend bool operator==(const VersionsJson&, const VersionsJson&) = default;
};

// The word a status is written as.
std::string_view status_word(ProjectStatus status);
std::string_view status_word(VersionStatus status);

// Exactly one JSON value (an object, or an array of the values in key order) and whitespace.
// Unknown keys are skipped; a repeated or missing key, a status word other than the listed
// lower-case ones and a `kpar_size` outside 1..2^64-1 are errors.
platform::json::Result<IndexJson> parse_index_json(std::string_view bytes);
platform::json::Result<VersionsJson> parse_versions_json(std::string_view bytes);

// A file kept in a local index: an empty file is an index without projects, or a project without
// versions; anything else is read as above. Over HTTP an empty body is an error instead.
platform::json::Result<IndexJson> parse_local_index_json(std::string_view bytes);
platform::json::Result<VersionsJson> parse_local_versions_json(std::string_view bytes);

// The pretty layout with a final line feed. `status` is written only when it is not the default.
// Lists are written as held: neither sorted nor deduplicated.
std::string serialize_index_json(const IndexJson& index);
std::string serialize_versions_json(const VersionsJson& versions);

void write_json(platform::json::Writer& writer, const IndexJson& index);
void write_json(platform::json::Writer& writer, const VersionsJson& versions);

// One element of `projects` or of `versions`, as the readers above take it.
platform::json::Result<IndexProject> decode_index_project(platform::json::Decoder& d);
platform::json::Result<VersionEntry> decode_version_entry(platform::json::Decoder& d);

} // namespace bundra::index

template <>
struct platform::json::Decode<bundra::index::IndexProject> {
    static Result<bundra::index::IndexProject> decode(Decoder& d) { return bundra::index::decode_index_project(d); }
};

template <>
struct platform::json::Decode<bundra::index::VersionEntry> {
    static Result<bundra::index::VersionEntry> decode(Decoder& d) { return bundra::index::decode_version_entry(d); }
};
