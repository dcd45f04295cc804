/*
 * Builds the usages that resolver tests pass to resolve(), one helper for each of the IRI,
 * directory, archive and unrecognised forms, with base path and version constraint left out unless
 * given.
 */
#pragma once

// Usages as resolvers receive them.

#include "core/model/checked_iri.hpp"
#include "core/resolve/resolvable_usage.hpp"

#include "platform/semver/version_req.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace resolve_test {

using Usage = bundra::model::InterchangeProjectUsage;

inline ResolvableUsage iri_usage(std::string_view iri, std::optional<std::string_view> constraint = std::nullopt) {
    // value() throws on text that does not parse, so a mistyped IRI stops the test here instead of
    // reaching the resolver under test.
    ResolvableUsage usage = ResolvableUsage::of_iri(bundra::model::parse_checked_iri(iri).value());
    if (constraint)
        std::get<Usage::Resource>(usage.usage.form).version_constraint =
            platform::semver::VersionReq::parse(*constraint).value();
    return usage;
}

inline ResolvableUsage dir_usage(std::string dir, std::string publisher, std::string name,
                                 std::optional<std::string> base = std::nullopt) {
    // The inner braces build the usage around its form; base is the separate member beside it.
    return {{Usage::Directory{std::move(dir), std::move(publisher), std::move(name)}}, std::move(base)};
}

inline ResolvableUsage kpar_usage(std::string path, std::string publisher, std::string name,
                                  std::optional<std::string> base = std::nullopt) {
    return {{Usage::KparPath{std::move(path), std::move(publisher), std::move(name)}}, std::move(base)};
}

inline ResolvableUsage unknown_usage() {
    platform::json::Object object;
    object.insert_or_assign("mystery", platform::json::Value(true));
    return {{Usage::Unknown{object}}};
}

} // namespace resolve_test
