/*
 * Turns one term token into a licence or an exception. Both paths first try the term as a
 * reference, which has three outcomes: an error, no reference at all, or a parsed one. Only a term
 * that is no reference is looked up in the identifier lists. A result owns its strings, so it does
 * not depend on the expression's text.
 */
#include "platform/spdx/terms.hpp"

#include "platform/spdx/license_ids.hpp"

#include <algorithm>

namespace platform::spdx::detail {
namespace {

constexpr std::string_view document_prefix = "DocumentRef-";

bool is_idstring(std::string_view text) { return !text.empty() && text.find(':') == std::string_view::npos; }

// The range covers the term's text alone, leaving out a trailing `+` that `term.length` would
// count.
SpdxError error_at(SpdxError::Kind kind, std::string_view text, const Token& term, std::string detail = {}) {
    return SpdxError(kind, text, term.offset, term.text.size(), std::move(detail));
}

// `[DocumentRef-{document}:]{prefix}{name}`; none when the term is no reference at all.
std::expected<std::optional<Reference>, SpdxError> reference(std::string_view text, const Token& term,
                                                             std::string_view prefix) {
    std::string_view word = term.text;
    const bool has_document = word.starts_with(document_prefix);
    if (!has_document && !word.starts_with(prefix)) return std::nullopt;
    const auto malformed = [&](std::string_view which) {
        return std::unexpected(error_at(SpdxError::Kind::MalformedReference, text, term, std::string(which)));
    };
    Reference ref;
    if (has_document) {
        const auto colon = word.find(':');
        // In `DocumentRef-a:LicenseRef-b` the colon is at 13 and the prefix takes 12, so one
        // character, `a`, is the document. Without a colon the count is huge and `substr` stops at
        // the end of the word; the next line then refuses it.
        const auto document = word.substr(document_prefix.size(), colon - std::min(colon, document_prefix.size()));
        if (colon == std::string_view::npos || !is_idstring(document)) return malformed(document_prefix);
        ref.document = std::string(document);
        word.remove_prefix(colon + 1);
    }
    // The document part ended at the first colon, so a second one lands in the name and is refused
    // here.
    if (!word.starts_with(prefix) || !is_idstring(word.substr(prefix.size()))) return malformed(prefix);
    ref.name = std::string(word.substr(prefix.size()));
    return ref;
}

// The token's length includes the `+`, so its last character is the one at fault: `LicenseRef-x+`
// at offset 0 has length 13 and the caret goes to 12.
SpdxError misplaced_plus(std::string_view text, const Token& term) {
    return SpdxError(SpdxError::Kind::MisplacedPlus, text, term.offset + term.length - 1, 1);
}

} // namespace

std::expected<LicenseItem, SpdxError> license_term(std::string_view text, const Token& term) {
    auto ref = reference(text, term, "LicenseRef-");
    if (!ref) return std::unexpected(ref.error());
    if (*ref) {
        if (term.or_later) return std::unexpected(misplaced_plus(text, term));
        return LicenseItem{.id = std::nullopt, .or_later = false, .reference = std::move(**ref)};
    }
    if (auto id = ids::find_id(ids::licenses, term.text))
        return LicenseItem{.id = std::string(*id), .or_later = term.or_later, .reference = std::nullopt};
    // Searched only once the current list has no match, to give a more telling reason than an
    // unknown identifier.
    if (ids::find_id(ids::deprecated_licenses, term.text))
        return std::unexpected(error_at(SpdxError::Kind::DeprecatedLicense, text, term));
    return std::unexpected(error_at(SpdxError::Kind::UnknownLicense, text, term));
}

std::expected<ExceptionItem, SpdxError> exception_term(std::string_view text, const Token& term) {
    // Checked before the look-ups, since an exception takes no `+` whether it is listed or a
    // reference.
    if (term.or_later) return std::unexpected(misplaced_plus(text, term));
    auto ref = reference(text, term, "AdditionRef-");
    if (!ref) return std::unexpected(ref.error());
    if (*ref) return ExceptionItem{.id = std::nullopt, .reference = std::move(**ref)};
    if (auto id = ids::find_id(ids::exceptions, term.text))
        return ExceptionItem{.id = std::string(*id), .reference = std::nullopt};
    return std::unexpected(error_at(SpdxError::Kind::UnknownException, text, term));
}

} // namespace platform::spdx::detail
