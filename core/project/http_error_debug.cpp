/*
 * Lays out a failed HTTP request as a multi-line text, with a line for the body limit or the cause
 * only when the error has one.
 */
#include "core/project/http_error_debug.hpp"

#include "platform/text/debug_quote.hpp"

#include <fmt/format.h>

namespace bundra::project {

namespace {

std::string_view kind_name(platform::http::HttpError::Kind kind) {
    using Kind = platform::http::HttpError::Kind;
    switch (kind) {
    case Kind::Build: return "Builder";
    case Kind::Request: return "Request";
    case Kind::Redirect: return "Redirect";
    case Kind::Timeout: return "Timeout";
    case Kind::Body: return "Body";
    case Kind::BodyRejected: return "BodyRejected";
    }
    // Reached only by a value outside the named kinds.
    return "Request";
}

} // namespace

std::string http_request_failure_text(const platform::http::HttpError& error) {
    // In a format string `{{` stands for one brace, while the closing brace below is appended as
    // plain text and stays single.
    std::string text = fmt::format("error making an HTTP request:\nHttpError {{\n    kind: {},\n    url: {},\n",
                                   kind_name(error.kind()), platform::text::debug_quote(error.url()));
    if (const auto limit = error.body_limit()) text += fmt::format("    limit: {},\n", *limit);
    if (const auto* cause = error.source())
        text += fmt::format("    source: {},\n", platform::text::debug_quote(cause->message()));
    text += "}";
    return text;
}

} // namespace bundra::project
