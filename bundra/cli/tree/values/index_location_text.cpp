/*
 * Checks the text of an index location and keeps it exactly as typed. Text containing a brace is
 * treated as a template and only its placeholders are counted; other text must parse as a URL and
 * then pass the scheme, userinfo and fragment checks. The first rule broken ends the check with a
 * message for the user.
 */
#include "bundra/cli/tree/values/index_location_text.hpp"

#include "platform/url/redact.hpp"
#include "platform/url/url.hpp"

#include <fmt/format.h>

namespace bundra::cli {

namespace {

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    // The search resumes after the whole match, so matches never overlap.
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

std::expected<IndexLocationText, std::string> parse_template(std::string_view text, const std::string& shown) {
    // `{path}` does not match inside `{path_raw}`, because its closing brace must follow `path`
    // directly. One `{path_raw}` thus counts once, while a text with both placeholders counts two
    // and is refused.
    const std::size_t count = count_of(text, "{path}") + count_of(text, "{path_raw}");
    if (count != 1) {
        return std::unexpected(fmt::format("index URL template `{}` must contain a `{{path}}` or `{{path_raw}}` "
                                           "placeholder\nexactly once, found {} occurrences",
                                           shown, count));
    }
    return IndexLocationText{std::string(text)};
}

std::expected<void, std::string> check_url(const platform::url::Url& url, const std::string& shown) {
    if (url.scheme() != "http" && url.scheme() != "https") {
        return std::unexpected(fmt::format("index URL `{}` uses scheme `{}`;\nonly `http` and `https` are supported",
                                           shown, url.scheme()));
    }
    if (!url.username().empty() || !url.password().empty()) {
        return std::unexpected(
            fmt::format("index URL `{}` includes username or password;\nURL userinfo is not allowed", shown));
    }
    if (url.fragment()) {
        return std::unexpected(fmt::format("index URL `{}` includes a `#` fragment;\nfragments are never sent to the "
                                           "server and are not allowed in index locations",
                                           shown));
    }
    return {};
}

} // namespace

std::expected<IndexLocationText, std::string> parse_index_location(std::string_view text) {
    // Made before any check, since the error messages quote this redacted form and not the raw
    // text.
    const std::string shown = platform::url::redact_url_userinfo(text);
    // A single brace of either kind is enough, so `{id}` is reported as a template with 0
    // placeholders and not as an invalid URL.
    if (text.find_first_of("{}") != std::string_view::npos) return parse_template(text, shown);
    auto url = platform::url::Url::parse(text);
    if (!url) {
        if (url.error().kind() == platform::url::ParseErrorKind::RelativeUrlWithoutBase) {
            return std::unexpected(
                fmt::format("index URL `{}` is relative;\nindex locations must be absolute HTTP(S) URLs", shown));
        }
        return std::unexpected(fmt::format("invalid index URL `{}`", shown));
    }
    if (auto checked = check_url(*url, shown); !checked) return std::unexpected(std::move(checked.error()));
    return IndexLocationText{std::string(text)};
}

ValueParser index_location_parser() {
    return parser_from_fn<IndexLocationText>([](std::string_view word) { return parse_index_location(word); });
}

} // namespace bundra::cli
