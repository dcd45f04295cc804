/*
 * Builds the URLs of a project's files from an IRI, a version text and a file name. The overloads
 * taking an IRI first derive the two project segments and then call those taking segments, so a
 * caller after several files can derive them once. Version texts are checked before they enter a
 * URL, while file names are passed on unchecked. Single URLs come from `index_location_url`; the
 * three-file function builds the version directory itself when the location is a plain URL.
 */
#include "core/index/index_file_urls.hpp"

#include "core/model/canonical_iri.hpp"
#include "platform/crypto/sha256.hpp"

namespace bundra::index {

std::expected<ProjectSegments, IndexPathError> project_index_segments(std::string_view iri) {
    auto canonical = model::iri_to_index_path(iri);
    if (!canonical) return std::unexpected(IndexPathError(canonical.error()));
    // `canonical` is a local, so the publisher and name can be moved out of it.
    if (auto* purl = std::get_if<model::CanonicalIri::Purl>(&canonical->form))
        return ProjectSegments{std::move(purl->publisher), std::move(purl->name)};
    // The digest turns an IRI of any length, slashes included, into one segment of fixed length. A
    // third alternative in the form would make `std::get` throw here.
    return ProjectSegments{
        "_iri", platform::crypto::sha256_hex(std::get<model::CanonicalIri::Text>(canonical->form).iri)};
}

bool is_safe_version_component(std::string_view version) {
    // The character set carries its length 3, since a view of the bare literal would end before
    // the NUL. `1.0.0` passes; `.1`, `1..0` and `a/b` do not.
    return !version.empty() && !version.starts_with('.') &&
           version.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           version.find("..") == std::string_view::npos;
}

std::expected<platform::url::Url, IndexProtocolError> versions_json_url(const IndexLocation& location,
                                                                        std::string_view iri) {
    auto project = project_index_segments(iri);
    if (!project) return std::unexpected(IndexProtocolError::MalformedIri{std::move(project.error())});
    return versions_json_url(location, *project);
}

std::expected<platform::url::Url, IndexProtocolError> index_version_file_url(const IndexLocation& location,
                                                                             std::string_view iri,
                                                                             std::string_view version,
                                                                             std::string_view file_name) {
    auto project = project_index_segments(iri);
    if (!project) return std::unexpected(IndexProtocolError::MalformedIri{std::move(project.error())});
    return index_version_file_url(location, *project, version, file_name);
}

platform::url::Url versions_json_url(const IndexLocation& location, const ProjectSegments& project) {
    const std::string_view segments[] = {project[0], project[1], kVersionsJsonName};
    return index_location_url(location, segments);
}

std::expected<platform::url::Url, IndexProtocolError> index_version_file_url(const IndexLocation& location,
                                                                             const ProjectSegments& project,
                                                                             std::string_view version,
                                                                             std::string_view file_name) {
    if (!is_safe_version_component(version))
        return std::unexpected(IndexProtocolError::UnsafeVersion{std::string(version)});
    const std::string_view segments[] = {project[0], project[1], version, file_name};
    return index_location_url(location, segments);
}

std::expected<VersionFileUrls, IndexProtocolError>
index_version_file_urls(const IndexLocation& location, const ProjectSegments& project, std::string_view version) {
    // Must precede both branches: the template branch dereferences the result of
    // `index_version_file_url` untested, and the plain branch never calls it.
    if (!is_safe_version_component(version))
        return std::unexpected(IndexProtocolError::UnsafeVersion{std::string(version)});
    const platform::url::Url* base = location.plain_url();
    if (base == nullptr) {
        // A template spells the whole path in place of its placeholder: each file is its own URL.
        const auto file = [&](std::string_view name) { return *index_version_file_url(location, project, version, name); };
        return VersionFileUrls{file(kKparName), file(kProjectInfoName), file(kProjectMetaName)};
    }
    platform::url::Url directory = *base;
    // Without this, a base ending in `/idx/` would keep its empty last segment in front of the
    // publisher.
    directory.pop_if_empty_segment();
    for (const std::string_view segment : {std::string_view(project[0]), std::string_view(project[1]), version})
        directory.push_segment(segment);
    const auto file = [&](std::string_view name) {
        // `push_segment` changes the URL in place, so each file starts from its own copy of the
        // directory.
        platform::url::Url url = directory;
        url.push_segment(name);
        return url;
    };
    // The order must match the members of `VersionFileUrls`; all are of one type, so a swap would
    // still compile.
    return VersionFileUrls{file(kKparName), file(kProjectInfoName), file(kProjectMetaName)};
}

} // namespace bundra::index
