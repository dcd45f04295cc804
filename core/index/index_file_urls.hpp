#pragma once

#include "core/index/index_location.hpp"
#include "core/index/index_path_error.hpp"
#include "core/index/index_protocol_error.hpp"
#include "platform/url/url.hpp"

#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace bundra::index {

// The files of an index, by the last segment of their relative index path.
inline constexpr std::string_view kIndexJsonName = "index.json";
inline constexpr std::string_view kVersionsJsonName = "versions.json";
inline constexpr std::string_view kProjectInfoName = ".project.json";
inline constexpr std::string_view kProjectMetaName = ".meta.json";
inline constexpr std::string_view kKparName = "project.kpar";

// The two segments a project's files lie under: publisher and name of a `pkg:bundra/` IRI, or
// "_iri" and the lowercase hexadecimal SHA-256 of any other IRI's normalised text.
using ProjectSegments = std::array<std::string, 2>;
std::expected<ProjectSegments, IndexPathError> project_index_segments(std::string_view iri);

// Whether a version text can name one directory of an index: not empty, no `/`, `\`, NUL or
// `..`, and no leading `.`. Anything else could climb out of the project's directory once the
// URL is resolved, or name a hidden file.
bool is_safe_version_component(std::string_view version);

// The URL of the project's `versions.json` under the location; fails only for an IRI without
// index path (`MalformedIri`).
std::expected<platform::url::Url, IndexProtocolError> versions_json_url(const IndexLocation& location,
                                                                        std::string_view iri);

// The URL of one file (`.project.json`, `.meta.json`, `project.kpar`) of one version of the
// project. Fails for an IRI without index path (`MalformedIri`), then for a version text that is
// not one safe path component (`UnsafeVersion`).
std::expected<platform::url::Url, IndexProtocolError> index_version_file_url(const IndexLocation& location,
                                                                             std::string_view iri,
                                                                             std::string_view version,
                                                                             std::string_view file_name);

// The archive, `.project.json` and `.meta.json` URLs of one version, made as
// `index_version_file_url` makes each, with the version's directory worked out once.
struct VersionFileUrls {
    platform::url::Url kpar;
    platform::url::Url info;
    platform::url::Url meta;
};
std::expected<VersionFileUrls, IndexProtocolError>
index_version_file_urls(const IndexLocation& location, const ProjectSegments& project, std::string_view version);

// The same URLs from the project's segments, worked out once for all the files asked for.
platform::url::Url versions_json_url(const IndexLocation& location, const ProjectSegments& project);
std::expected<platform::url::Url, IndexProtocolError> index_version_file_url(const IndexLocation& location,
                                                                             const ProjectSegments& project,
                                                                             std::string_view version,
                                                                             std::string_view file_name);

} // namespace bundra::index
