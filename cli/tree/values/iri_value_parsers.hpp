#pragma once

#include "cli/parser/value_parser.hpp"
#include "platform/iri/iri.hpp"

#include <expected>
#include <string_view>

namespace bundra::cli {

// An IRI with a scheme, kept exactly as written.
std::expected<platform::iri::Iri, platform::iri::IriParseError> parse_iri_value(std::string_view text);

// Arguments of IRI kind: the IRI parser's error becomes the reason of the refusal.
ValueParser iri_value_parser();

// The positional IRI of `add` and `remove`: an IRI, else a `<publisher>/<name>` shorthand
// expanded to its package URL; a refusal points at `--path`.
ValueParser locator_iri_parser();

// `info website --set`: an IRI, else the word tried once more as an `https://` address.
ValueParser website_iri_parser();

} // namespace bundra::cli
