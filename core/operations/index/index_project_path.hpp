#pragma once

#include "core/model/canonical_iri.hpp"

#include <string>

namespace bundra::operations {

// The project's IRI as the index lists it: `pkg:bundra/<publisher>/<name>` for a package URL,
// else the canonical IRI text.
std::string canonical_iri_text(const model::CanonicalIri& iri);

// Where the project's files lie below the index root: `<publisher>/<name>`, or `_iri/` and the
// lowercase hexadecimal SHA-256 of the canonical IRI text.
std::string index_project_path(const model::CanonicalIri& iri);

} // namespace bundra::operations
