/*
 * Obtains the token for a publish in two steps: an identity token comes from the CI system,
 * requested over HTTP for GitHub or taken as it is for GitLab, and is then exchanged at the
 * index's API root. The first failure ends the work and becomes a PublishAuthError that tells the
 * step and the kind of failure. Both requests check that their URL may carry credentials before
 * sending, accept only 2xx answers and read the result through the same JSON field helper.
 */
#include "core/operations/auth/trusted_publishing_token.hpp"

#include "core/auth/credential_transport.hpp"
#include "core/auth/request_builder.hpp"
#include "core/operations/auth/error_response.hpp"
#include "core/operations/auth/log_targets.hpp"
#include "core/operations/auth/plain_http_refusal.hpp"
#include "platform/error/internal_error.hpp"
#include "platform/json/json_decode.hpp"
#include "platform/json/json_writer.hpp"
#include "platform/log/logger.hpp"

namespace bundra::operations {
namespace {

using platform::http::HttpError;
using platform::http::Request;
using platform::http::Response;
using platform::url::Url;

// These phrases complete the PublishAuthError texts, as in "failed to read GitHub OIDC token
// response".
constexpr std::string_view kGithubRequest = "GitHub OIDC token request";
constexpr std::string_view kGithubResponse = "GitHub OIDC token response";
constexpr std::string_view kExchangeRequest = "Bundra trusted publishing token exchange";
constexpr std::string_view kExchangeResponse = "Bundra trusted publishing token exchange response";

using TokenResult = std::expected<std::string, PublishAuthError>;

template <class Alternative>
std::unexpected<PublishAuthError> fail(Alternative&& alternative) {
    return std::unexpected(PublishAuthError(std::forward<Alternative>(alternative)));
}

Request request_to(platform::http::Method method, std::string url) {
    Request request;
    request.method = method;
    request.url = std::move(url);
    return request;
}

PublishAuthError transport_failure(std::string_view request_context, std::string_view response_context,
                                   const HttpError& error) {
    // A Body error is worded as a failure to read the response and any other kind as a failure of
    // the request, which is why both contexts are passed in.
    if (error.kind() == HttpError::Kind::Body)
        return PublishAuthError(PublishAuthError::TrustedPublishingResponseBody{std::string(response_context), error});
    return PublishAuthError(PublishAuthError::TrustedPublishingHttp{std::string(request_context), error});
}

// The body's one JSON object must hold `field` as a non-empty string.
TokenResult required_json_string_field(std::string_view body, std::string_view field, std::string_view context) {
    auto value = platform::json::parse(body);
    if (!value) return fail(PublishAuthError::MalformedJsonResponse{std::string(context), value.error()});
    // Valid JSON that is not an object, such as `[]`, counts as lacking the field and gives
    // MissingJsonField, not MalformedJsonResponse.
    const platform::json::Value* found = value->is_object() ? value->as_object().find(field) : nullptr;
    if (found == nullptr || !found->is_string() || found->as_string().empty())
        return fail(PublishAuthError::MissingJsonField{std::string(context), std::string(field)});
    return found->as_string();
}

// The query pair audience=bundra after any pairs the URL already has.
void append_audience(Url& url) {
    const auto query = url.query();
    const std::string pair = "audience=bundra";
    // A query of `a=1` becomes `a=1&audience=bundra`; an absent or empty one becomes the pair
    // alone, with no leading `&`.
    url.set_query(query && !query->empty() ? std::string(*query) + "&" + pair : pair);
}

TokenResult github_oidc_token(const GithubProvider& github, const platform::http::Client& client) {
    auto url = Url::parse(github.request_url);
    if (!url)
        return fail(PublishAuthError::InvalidGithubOidcRequestUrl{
            platform::make_error<platform::url::ParseError>(url.error())});
    // The URL comes from the environment and the request token would go to it, so this check
    // stands before the request is built.
    if (!auth::may_carry_credentials(*url))
        return fail(PublishAuthError::InvalidGithubOidcRequestUrl{
            platform::make_error<platform::MessageError>(plain_http_refusal_text(*url))});
    append_audience(*url);

    // The credential header goes through the builder's check, like every other credential.
    auto request = auth::RequestBuilder(client, platform::http::Method::Get, url->href())
                       .header("Authorization", "bearer " + github.request_token)
                       .build();
    // A failure to build the request is mapped just like a failed send.
    if (!request) return std::unexpected(transport_failure(kGithubRequest, kGithubResponse, request.error()));
    auto response = client.send(*request);
    if (!response) return std::unexpected(transport_failure(kGithubRequest, kGithubResponse, response.error()));
    if (response->status < 200 || response->status > 299)
        return fail(PublishAuthError::TrustedPublishingProviderHttpStatus{"github", response->status});
    return required_json_string_field(response->body, "value", kGithubResponse);
}

// For the token `abc` this gives {"token":"abc"}.
std::string exchange_body(const std::string& oidc_token) {
    std::string body;
    platform::json::Writer writer(body, platform::json::Writer::Style::Compact);
    writer.begin_object();
    writer.key("token");
    writer.string(oidc_token);
    writer.end_object();
    return body;
}

TokenResult exchange_oidc_token(const std::string& oidc_token, const Url& api_root,
                                const platform::http::Client& client) {
    // The path is relative, so by the usual URL rules the root's last segment survives only when a
    // slash follows it: `/api/` leads to `/api/v1/oidc/token`, but `/api` to `/v1/oidc/token`.
    auto url = api_root.join("v1/oidc/token");
    // Failing here means the caller broke the precondition of a checked root, so it is thrown and
    // not returned as a publish failure.
    if (!url) throw platform::InternalError("BUG: a checked API root takes a relative path");
    if (!auth::may_carry_credentials(*url)) {
        // Nothing has been sent at this point; the error is made by hand so that the refusal
        // becomes the cause of an ordinary request failure.
        const HttpError refused(HttpError::Kind::Request, url->href(), plain_http_refusal_text(*url));
        return fail(PublishAuthError::TrustedPublishingHttp{std::string(kExchangeRequest), refused});
    }
    Request request = request_to(platform::http::Method::Post, url->href());
    request.body = exchange_body(oidc_token);
    // The token travels in the body and not in an Authorization header, so the request is marked
    // by hand.
    request.carries_credentials = true; // the OIDC token
    request.headers.add("Content-Type", "application/json");
    auto response = client.send(request);
    if (!response) return std::unexpected(transport_failure(kExchangeRequest, kExchangeResponse, response.error()));
    if (response->status < 200 || response->status > 299)
        return fail(PublishAuthError::TrustedPublishingExchangeHttpStatus{
            url->href(), response->status, error_message_from_response_body(response->body)});
    return required_json_string_field(response->body, "token", kExchangeResponse);
}

} // namespace

TokenResult trusted_publishing_token(const TrustedPublishingProvider& provider, const Url& api_root,
                                     const platform::http::Client& client) {
    // Only the provider's name: its fields are secrets.
    const auto* github = std::get_if<GithubProvider>(&provider);
    platform::log::debug(log_targets::publish, "trusted publishing: using {}", github ? "Github" : "Gitlab");
    // GitLab's token is already an identity token, so only the GitHub branch makes a request here.
    // The explicit TokenResult gives both branches one type.
    TokenResult oidc_token =
        github ? github_oidc_token(*github, client) : TokenResult(std::get<GitlabProvider>(provider).oidc_token);
    if (!oidc_token) return oidc_token;
    return exchange_oidc_token(*oidc_token, api_root, client);
}

} // namespace bundra::operations
