#pragma once

#include "core/auth/http_credential.hpp"
#include "core/auth/request_builder.hpp"

#include "platform/http/client.hpp"
#include "platform/http/http_error.hpp"

#include <expected>
#include <string_view>

namespace bundra::auth {

using SendResult = std::expected<platform::http::Response, platform::http::HttpError>;

// Each send streams the body to the builder's sink when it has one.

// Sends the request as built, without credentials.
SendResult send_no_auth(const RequestBuilder& builder);

// Sends the request with "Authorization: Bearer {token}". Refused, before anything is sent,
// when the URL is plain HTTP to a host other than loopback.
SendResult send_bearer_auth(RequestBuilder builder, std::string_view token);

// Sends the request with the Authorization header of `credential` (basic or bearer), refused as
// `send_bearer_auth` refuses.
SendResult send_credential(RequestBuilder builder, const HttpCredential& credential);

// The requests those sends make, built but not sent (for a request made ahead), refused alike.
std::expected<platform::http::Request, platform::http::HttpError> credential_request(RequestBuilder builder,
                                                                                     const HttpCredential& credential);
std::expected<platform::http::Request, platform::http::HttpError> bearer_request(RequestBuilder builder,
                                                                                 std::string_view token);

// The debug record of a request refused without credentials and sent again with them.
void log_trying_lower(int status);

// Sends `first` without credentials; only when the server answers with a client error other
// than 429 is a fresh request from `factory` sent once more with the credential.
SendResult send_basic_auth_with_fallback(const HttpCredential& credential, const platform::http::Client& client,
                                         const RequestBuilder& first, const RequestFactory& factory);

// A client error: a status from 400 to 499.
inline bool is_client_error(int status) { return status >= 400 && status <= 499; }

} // namespace bundra::auth
