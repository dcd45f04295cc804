/*
 * Sends the probe requests of a login, choosing the bearer send or the anonymous one by whether a
 * token is present, and flattens a failure with its causes into one string.
 */
#include "core/operations/auth/probe_request.hpp"

#include "core/auth/request_builder.hpp"
#include "core/auth/single_credential_send.hpp"

namespace bundra::operations {

std::expected<platform::http::Client, platform::http::HttpError> build_probe_client() {
    return platform::http::build_probe_http_client();
}

std::expected<platform::http::Response, std::string> send_probe_request(const platform::http::Client& client,
                                                                        platform::http::Method method,
                                                                        std::string_view url,
                                                                        const std::optional<std::string>& token) {
    auth::RequestBuilder builder(client, method, url);
    // Has to come before the send, so that a caller can judge the status even when the body is
    // slow or fails to arrive.
    builder.leave_body_unread();
    // The bearer send refuses plain HTTP to another host before anything leaves.
    auto response = token ? auth::send_bearer_auth(std::move(builder), *token) : auth::send_no_auth(builder);
    if (!response) return std::unexpected(platform::format_error_chain(response.error()));
    return std::move(*response);
}

} // namespace bundra::operations
