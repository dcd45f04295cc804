/*
 * Builds the errors for a text that is not an index location and turns them into the wording a
 * user reads. Each factory starts from the constructor that takes a kind and a URL, then fills in
 * the one or two extra fields its kind needs. The message is chosen from the kind alone, so a kind
 * built without its factory would print an empty detail or a count of 0. In the format strings,
 * doubled braces come out as single ones, so `{{path}}` prints as `{path}`.
 */
#include "core/index/index_location_error.hpp"

#include <fmt/format.h>

namespace bundra::index {

// Takes the kind as an argument because more than one kind has a parser error as its cause. The
// cause is not part of the message text; a caller reaches it through source().
IndexLocationError IndexLocationError::with_parse_error(Kind kind, std::string url, platform::url::ParseError source) {
    IndexLocationError error(kind, std::move(url));
    error.source_ = source;
    return error;
}

// The hint is printed directly after the placeholder's closing backtick, so it has to bring its
// own leading separator. An empty hint leaves the sentence intact.
IndexLocationError IndexLocationError::unknown_placeholder(std::string url, std::string placeholder, std::string hint) {
    IndexLocationError error(Kind::UnknownPlaceholder, std::move(url));
    error.detail_ = std::move(placeholder);
    error.hint_ = std::move(hint);
    return error;
}

// With a count of 2, the message ends in "exactly once, found 2 occurrences".
IndexLocationError IndexLocationError::placeholder_count(std::string url, std::size_t count) {
    IndexLocationError error(Kind::PlaceholderCount, std::move(url));
    error.count_ = count;
    return error;
}

IndexLocationError IndexLocationError::unsupported_scheme(std::string url, std::string scheme) {
    IndexLocationError error(Kind::UnsupportedScheme, std::move(url));
    error.detail_ = std::move(scheme);
    return error;
}

// The switch has no default, which lets a compiler warn when a new kind is added without a
// message.
std::string IndexLocationError::message() const {
    switch (kind_) {
    case Kind::InvalidUrl: return fmt::format("invalid index URL `{}`", url_);
    case Kind::RelativeUrl:
        return fmt::format("index URL `{}` is relative;\nindex locations must be absolute HTTP(S) URLs", url_);
    case Kind::PreEncodedPlaceholder:
        return fmt::format("index URL `{}` contains `%7B`/`%7D` (percent-encoded braces);\ndid you mean a `{{path}}` "
                           "template? Placeholders must be written\nliterally, e.g. "
                           "`.../repository/files/{{path}}/raw?ref=main`",
                           url_);
    case Kind::UnknownPlaceholder:
        return fmt::format("index URL template `{}` contains unknown placeholder `{}`{};\nsupported placeholders: "
                           "`{{path}}` (percent-encoded, `/` becomes `%2F`) and\n`{{path_raw}}` (literal `/` "
                           "separators)",
                           url_, detail_, hint_);
    case Kind::StrayBrace:
        return fmt::format("index URL template `{}` contains a stray `{{` or `}}`;\nsupported placeholders are "
                           "`{{path}}` and `{{path_raw}}`",
                           url_);
    case Kind::PlaceholderCount:
        return fmt::format("index URL template `{}` must contain a `{{path}}` or `{{path_raw}}` placeholder\nexactly "
                           "once, found {} occurrences",
                           url_, count_);
    case Kind::InvalidTemplate:
        return fmt::format("index URL template `{}` expands to an invalid URL;\nnote that a placeholder may only "
                           "appear in the path or query\nof an absolute HTTP(S) URL",
                           url_);
    case Kind::RelativeTemplate:
        return fmt::format("index URL template `{}` is relative;\ntemplates must be absolute HTTP(S) URLs", url_);
    case Kind::UnsupportedScheme:
        return fmt::format("index URL `{}` uses scheme `{}`;\nonly `http` and `https` are supported", url_, detail_);
    case Kind::Userinfo:
        return fmt::format("index URL `{}` includes username or password;\nURL userinfo is not allowed", url_);
    case Kind::Fragment:
        return fmt::format("index URL `{}` includes a `#` fragment;\nfragments are never sent to the server and are "
                           "not allowed in index locations",
                           url_);
    }
    // Reached only if the kind holds a value outside the enumerators, since each case above
    // returns.
    return {};
}

} // namespace bundra::index
