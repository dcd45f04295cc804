#include "cli/tree/values/iri_value_parsers.hpp"

#include "cli/tree/values/message_on_error.hpp"
#include "cli/tree/values/usage_shorthand.hpp"
#include "platform/error/internal_error.hpp"

namespace bundra::cli {

namespace {

using platform::iri::Iri;

ValueError refusal_with_path_hint(std::string reason) {
    StyledText text(std::move(reason));
    text.push("\n").push("hint:", StyleRole::Header).push(" if you wanted to use a path, use `--path` instead");
    return ValueError::validation(std::move(text));
}

ParseResult parse_locator_iri(std::string_view word) {
    if (!is_utf8_word(word)) return std::unexpected(ValueError::invalid_utf8());
    auto iri = Iri::parse(word);
    if (iri) return AnyValue::of(std::move(*iri));
    auto expanded = read_usage_shorthand(word);
    if (!expanded) return std::unexpected(refusal_with_path_hint(std::move(expanded.error())));
    // The word is no shorthand either, so the reason shown is the first parse's error about the
    // word as typed.
    if (!*expanded) return std::unexpected(refusal_with_path_hint(iri.error().message()));
    auto purl = Iri::parse(**expanded);
    // The text parsed here was built by the program, so a failure is an internal defect and not a
    // refusal of the user's word.
    if (!purl) throw platform::InternalError("BUG: Bundra PURL is invalid IRI");
    return AnyValue::of(std::move(*purl));
}

ParseResult parse_website_iri(std::string_view word) {
    if (!is_utf8_word(word)) return std::unexpected(ValueError::invalid_utf8());
    auto iri = Iri::parse(word);
    if (iri) return AnyValue::of(std::move(*iri));
    // `example.org/docs` has no scheme, so it is tried again with the prefix in front. If that
    // fails too, the message below is still about the word as typed.
    if (auto https = Iri::parse("https://" + std::string(word))) return AnyValue::of(std::move(*https));
    return std::unexpected(ValueError::validation(StyledText(iri.error().message())));
}

} // namespace

std::expected<Iri, platform::iri::IriParseError> parse_iri_value(std::string_view text) { return Iri::parse(text); }

ValueParser iri_value_parser() {
    return parser_from_fn<Iri>([](std::string_view word) { return message_on_error(parse_iri_value(word)); });
}

ValueParser locator_iri_parser() {
    return ValueParser([](std::string_view word, ValueSource) { return parse_locator_iri(word); });
}

ValueParser website_iri_parser() {
    return ValueParser([](std::string_view word, ValueSource) { return parse_website_iri(word); });
}

} // namespace bundra::cli
