#pragma once

#include "core/model/checked_iri.hpp"
#include "core/model/project_usage.hpp"

#include <optional>
#include <string>

namespace bundra::resolve {

// A usage as resolvers receive it: the validated usage and, when known, the directory of the
// project that declares it, against which a directory or `.kpar` path is taken.
struct ResolvableUsage {
    model::InterchangeProjectUsage usage;
    std::optional<std::string> base_path{};

    // A resource usage of `iri` with no version constraint.
    static ResolvableUsage of_iri(model::CheckedIri iri);

    // How messages and log records name the usage.
    std::string display() const;
    // The resource IRI, or null for the path and unknown forms.
    const model::CheckedIri* resource_iri() const;
};

// Whether `scheme` is `expected` (lower case) in any ASCII letter case.
bool scheme_is(std::string_view scheme, std::string_view expected);

} // namespace bundra::resolve
