#pragma once

#include "core/auth/auth_attempts.hpp"
#include "core/auth/auth_policy.hpp"
#include "core/auth/request_builder.hpp"
#include "core/auth/single_credential_send.hpp"
#include "core/auth/stored_credentials.hpp"

#include "platform/http/client.hpp"

namespace bundra::auth {

// Sends one index or remote-project request under the operation's policy: first with the
// URL-glob credentials that match (each held back until an anonymous attempt is refused),
// then, after a client error other than 429, with the stored credentials as bearer tokens.
// Gives the final response whatever its status, or the client's error. It never reads a body
// itself; a builder's sink receives the body of the one successful response, if any.
SendResult send_with_auth(const AuthPolicy& policy, const platform::http::Client& client,
                          const RequestFactory& factory);

// The request one attempt sends, built from a fresh builder of the request's factory but not sent:
// what a request made ahead sends in its place. A refusal to send credentials is the error.
std::expected<platform::http::Request, platform::http::HttpError> attempt_request(const AuthAttempt& attempt,
                                                                                  RequestBuilder builder);

// Warns once per stored record when the rejected credential's expiry has passed.
void warn_if_stored_credential_expired(const StoredCredential& credential);

} // namespace bundra::auth
