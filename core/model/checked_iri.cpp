/*
 * Parses an IRI and, on failure, moves the parser's own error behind the general `ErrorPtr`.
 */
#include "core/model/checked_iri.hpp"

namespace bundra::model {

std::expected<CheckedIri, platform::ErrorPtr> parse_checked_iri(std::string_view text) {
    auto iri = platform::iri::Iri::parse(text);
    if (!iri) return std::unexpected(platform::make_error<platform::iri::IriParseError>(std::move(iri.error())));
    return std::move(*iri);
}

} // namespace bundra::model
