/*
 * Turns an identifier into the form under which the index keeps it. `iri_to_index_path` tries the
 * package URL form first; other text is parsed as an IRI, then gets its host converted and a
 * missing root path added. A step that fails ends the work with an error holding the text as
 * given.
 */
#include "core/model/canonical_iri.hpp"

#include "platform/iri/iri.hpp"
#include "platform/unicode/idna.hpp"
#include "platform/unicode/unicode_services.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace bundra::model {
namespace {

using platform::iri::Iri;

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool has_non_ascii(std::string_view text) {
    // Without the cast, a signed `char` would be negative for such bytes and never reach 0x80.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::expected<std::string, IriNormalizationError> with_ascii_host(const Iri& iri) {
    std::string text = iri.as_str();
    const auto span = iri.host_span();
    // The Unicode services are opened only past this line, so a plain ASCII host works without
    // them.
    if (!span || iri.host_kind() != platform::iri::HostKind::RegName || !has_non_ascii(*iri.host())) return text;
    if (auto opened = platform::unicode::open_unicode_services(); !opened)
        return std::unexpected(
            IriNormalizationError::unicode_unavailable(std::string(*iri.host()), std::move(opened.error())));
    const auto ascii = platform::unicode::domain_to_ascii(*iri.host());
    if (!ascii) return std::unexpected(IriNormalizationError::idn_conversion(std::string(*iri.host())));
    // The span counts positions in the original text, so the host must be replaced before anything
    // else shifts the copy.
    text.replace(span->begin, span->size(), *ascii);
    return text;
}

void add_root_path_to_http(const Iri& iri, std::string& text) {
    const bool http =
        equals_ignoring_ascii_case(iri.scheme(), "http") || equals_ignoring_ascii_case(iri.scheme(), "https");
    if (!http || !iri.path().empty()) return;
    text.insert(std::min(text.find_first_of("?#"), text.size()), "/");
}

} // namespace

std::string IriNormalizationError::message() const {
    if (const auto* parse_error = std::get_if<platform::iri::IriParseError>(&cause_))
        return "IRI is not a well-formed RFC 3987 IRI: " + parse_error->message();
    if (const auto* unavailable = std::get_if<UnicodeUnavailable>(&cause_))
        return fmt::format("host `{}` cannot be converted to Punycode", unavailable->host);
    return fmt::format("host `{}` is not a valid IDN and cannot be converted to Punycode",
                       std::get<std::string>(cause_));
}

const platform::Error* IriNormalizationError::source() const {
    const auto* unavailable = std::get_if<UnicodeUnavailable>(&cause_);
    return unavailable ? &unavailable->error : nullptr;
}

std::expected<CanonicalIri, CanonicalIriError> iri_to_index_path(std::string_view text) {
    const auto purl = parse_bundra_purl(text);
    // Three outcomes: an error for a refused package URL, an empty optional for text that is not
    // one, or the two segments.
    if (!purl) return std::unexpected(CanonicalIriError(std::string(text), purl.error()));
    if (*purl) return CanonicalIri{CanonicalIri::Purl{std::string((*purl)->publisher), std::string((*purl)->name)}};
    const auto iri = Iri::parse(text);
    if (!iri) return std::unexpected(CanonicalIriError(std::string(text), IriNormalizationError::parse(iri.error())));
    auto canonical = with_ascii_host(*iri);
    if (!canonical) return std::unexpected(CanonicalIriError(std::string(text), canonical.error()));
    add_root_path_to_http(*iri, *canonical);
    return CanonicalIri{CanonicalIri::Text{std::move(*canonical)}};
}

} // namespace bundra::model
