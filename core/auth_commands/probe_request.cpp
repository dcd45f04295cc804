/*
 * Builds the probe client and sends one probe request through it, with a bearer token when one is
 * given. A refused transport and a failed send both come back as text, while an answer with an
 * error status is still a `Response` for the caller to judge.
 */
#include "core/auth_commands/probe_request.hpp"

#include "core/auth_commands/credential_transport.hpp"

namespace bundra::auth {

std::expected<platform::http::Client, platform::http::HttpError> build_probe_client() {
    return platform::http::build_probe_http_client();
}

std::expected<platform::http::Response, std::string> send_probe_request(const platform::http::Client& client,
                                                                        platform::http::Method method,
                                                                        std::string_view url,
                                                                        const std::optional<std::string>& token) {
    platform::http::Request request;
    request.method = method;
    request.url = std::string(url);
    if (token) {
        auto parsed = platform::url::Url::parse(url);
        if (parsed && !may_carry_credentials(*parsed))
            return std::unexpected(insecure_credential_transport_text(*parsed));
        request.headers.add("Authorization", "Bearer " + *token);
    }
    auto response = client.send(request);
    // The error chain is flattened here because the return type carries only text.
    if (!response) return std::unexpected(platform::format_error_chain(response.error()));
    return std::move(*response);
}

} // namespace bundra::auth
