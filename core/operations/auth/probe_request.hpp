#pragma once

#include "platform/http/client.hpp"
#include "platform/http/http_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bundra::operations {

// The client of login probes: the common set-up, redirects never followed, 30 s per request.
std::expected<platform::http::Client, platform::http::HttpError> build_probe_client();

// One probe request without a body, carrying `Authorization: Bearer <token>` when a token is
// given. The response comes back as soon as its head is in, its body unread (`body_stream`), so
// a caller that needs the body reads it, and meets a failure to receive it, itself. A failure
// to get a response comes back as its text with every cause.
std::expected<platform::http::Response, std::string> send_probe_request(const platform::http::Client& client,
                                                                        platform::http::Method method,
                                                                        std::string_view url,
                                                                        const std::optional<std::string>& token);

} // namespace bundra::operations
