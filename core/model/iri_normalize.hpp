#pragma once

#include "platform/iri/iri.hpp"

#include <string>

namespace bundra::model {

// A readable, file-name-safe form of a project IRI for the directories of an environment:
// `publisher-name` for a canonical package URL, otherwise the decoded host, `-` and the decoded
// path (and query), with separators collapsed, case folded and at most 120 bytes; "project"
// when nothing readable is left.
std::string normalize_iri(const platform::iri::Iri& iri);

} // namespace bundra::model
