#pragma once

#include "platform/error/error.hpp"
#include "platform/iri/iri.hpp"

#include <expected>
#include <string_view>

namespace bundra::model {

// The parsed IRI held by checked records; it keeps its text exactly as written.
using CheckedIri = platform::iri::Iri;

// An RFC 3987 IRI with a scheme; the parser's error is shared so that validation errors need
// not know the parser's type.
std::expected<CheckedIri, platform::ErrorPtr> parse_checked_iri(std::string_view text);

} // namespace bundra::model
