/*
 * Finds the elements of a `usage` array that refer to an identifier, one match per call.
 * `find_matching_usage` moves the caller's cursor along and asks `match_element` about each
 * element: a resource is compared by its text, a path usage by the identifier made from its
 * publisher and name. Calling again with the same cursor goes on after the last match.
 */
#include "core/model/usage_search.hpp"

#include "core/model/identifier_checks.hpp"
#include "core/model/usage_json.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace {

using Raw = InterchangeProjectUsageRaw;

bool path_usage_refers_to(const std::string& publisher, const std::string& name, std::string_view identifier) {
    // An empty publisher or name identifies no project, so such a usage matches nothing.
    if (publisher.empty() || name.empty()) return false;
    return path_usage_identifier(publisher, name) == identifier;
}

// The kind under which the element refers to `identifier`, if it does.
std::optional<UsageMatchKind> match_element(const platform::json::Value& element, std::string_view identifier) {
    if (!element.is_object()) return std::nullopt;
    const auto& object = element.as_object();
    // A string `resource` settles the match before the forms are tried. An element whose
    // `versionConstraint` is the number 3 is thus still found by its resource, although the usage
    // reader would not take it as one.
    if (const auto* resource = object.find("resource"); resource && resource->is_string()) {
        if (resource->as_string() == identifier) return UsageMatchKind::Resource;
        return std::nullopt;
    }
    const Raw usage = usage_from_json_object(object);
    if (const auto* dir = std::get_if<Raw::Directory>(&usage.form)) {
        if (path_usage_refers_to(dir->publisher, dir->name, identifier)) return UsageMatchKind::Directory;
    } else if (const auto* kpar = std::get_if<Raw::KparPath>(&usage.form)) {
        if (path_usage_refers_to(kpar->publisher, kpar->name, identifier)) return UsageMatchKind::KparPath;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string_view> usage_match_label(UsageMatchKind kind) {
    switch (kind) {
    case UsageMatchKind::Resource: return std::nullopt;
    case UsageMatchKind::Directory: return "directory";
    case UsageMatchKind::KparPath: return "KPAR path";
    }
    // Reached only by a value outside the enumerators.
    return std::nullopt;
}

std::optional<UsageMatch> find_matching_usage(UsageCursor& cursor, std::string_view identifier) {
    while (cursor.position < cursor.elements.size()) {
        // Advances before the test, so that the element is passed on a match and on a miss alike;
        // otherwise the next call would find the same match again.
        const std::size_t position = cursor.position++;
        if (auto kind = match_element(cursor.elements[position], identifier)) return UsageMatch{position, *kind};
    }
    return std::nullopt;
}

std::string expand_purl_shorthand(std::string_view identifier) { return std::string(identifier); }

std::string expand_purl_shorthand(std::string_view publisher, std::string_view name) {
    return fmt::format("pkg:bundra/{}/{}", publisher, name);
}

} // namespace bundra::model
