#pragma once

#include "core/model/canonical_iri.hpp"
#include "core/operations/index/index_add_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::operations {

// A failed step of adding to an index, with the hint the user gets along with it.
struct IndexAddFailure {
    IndexAddError error;
    std::optional<std::string> hint{};
};

// Who an added archive is in the index. Without `iri`, the project's publisher and name must
// make a package URL. A package URL given as `iri` must agree with them after normalisation;
// any other IRI is taken as it is. `kpar_path` (absolute) is only for messages.
std::expected<model::CanonicalIri, IndexAddFailure> index_add_identity(const std::optional<std::string>& iri,
                                                                       const std::optional<std::string>& publisher,
                                                                       std::string_view name,
                                                                       std::string_view kpar_path);

} // namespace bundra::operations
