/*
 * Builds, names and inspects usages for the resolvers, and compares URL schemes without regard to
 * ASCII case.
 */
#include "core/resolve/resolvable_usage.hpp"

#include "core/model/usage_display.hpp"

#include <algorithm>

namespace bundra::resolve {

ResolvableUsage ResolvableUsage::of_iri(model::CheckedIri iri) {
    return ResolvableUsage{{model::InterchangeProjectUsage::Resource{std::move(iri)}}};
}

std::string ResolvableUsage::display() const { return model::display_usage(usage, base_path); }

const model::CheckedIri* ResolvableUsage::resource_iri() const {
    const auto* resource = std::get_if<model::InterchangeProjectUsage::Resource>(&usage.form);
    return resource ? &resource->resource : nullptr;
}

bool scheme_is(std::string_view scheme, std::string_view expected) {
    const auto lower = [](char c) -> char { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Only `scheme` is lowered: "HTTPS" matches an expected "https", but an expected "HTTPS"
    // matches nothing. Lengths must agree too, so "http" does not match "https".
    return std::ranges::equal(scheme, expected, {}, lower);
}

} // namespace bundra::resolve
