/*
 * Joins the client's reason and, when it names a source, that first cause on a second line; deeper
 * causes are not followed.
 */
#include "core/resolve/http_client_build_error.hpp"

#include <fmt/format.h>

namespace bundra::resolve {

std::string HttpClientBuildError::message() const {
    std::string text = fmt::format("failed to build the HTTP client: {}", inner.message());
    if (const platform::Error* cause = inner.source()) text += fmt::format("\ncaused by: {}", cause->message());
    return text;
}

} // namespace bundra::resolve
