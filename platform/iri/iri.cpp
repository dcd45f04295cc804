/*
 * Hands parsing and checking to `IriParser` and answers questions about the host from the ranges
 * it stored.
 */
#include "platform/iri/iri.hpp"

#include "platform/iri/iri_parser.hpp"

namespace platform::iri {

std::expected<Iri, IriParseError> Iri::parse(std::string_view text) { return IriParser::parse(text); }

std::expected<void, IriParseError> Iri::check(std::string_view text) { return IriParser::check(text); }

std::optional<Span> Iri::host_span() const {
    if (!host_.present()) return std::nullopt;
    return host_.span();
}

std::optional<HostKind> Iri::host_kind() const {
    // Without this test an IRI with no host would report the default, `RegName`.
    if (!host_.present()) return std::nullopt;
    return host_kind_;
}

} // namespace platform::iri
