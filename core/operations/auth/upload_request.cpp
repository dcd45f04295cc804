/*
 * Sends an archive and its metadata to an index in one authenticated POST. The URL is vetted
 * first, then the bearer header is built, and the form is attached last, so a refused URL or
 * header returns before the client is used. Both debug records show a URL with its userinfo
 * redacted, and neither is given the token.
 */
#include "core/operations/auth/upload_request.hpp"

#include "core/auth/credential_transport.hpp"
#include "core/auth/request_builder.hpp"
#include "core/operations/auth/log_targets.hpp"
#include "core/operations/auth/plain_http_refusal.hpp"
#include "platform/http/status_text.hpp"
#include "platform/log/logger.hpp"
#include "platform/text/debug_quote.hpp"
#include "platform/url/redact.hpp"

namespace bundra::operations {
namespace {

using platform::http::HttpError;

// Gives the error to return, or nothing when the URL may carry the token. A URL that does not
// parse is reported with the same Build kind as a refused one, so the two differ only in their
// message.
std::optional<HttpError> refuse_plain_http(std::string_view upload_url) {
    auto url = platform::url::Url::parse(upload_url);
    if (!url) return HttpError(HttpError::Kind::Build, std::string(upload_url), url.error().message());
    if (auth::may_carry_credentials(*url)) return std::nullopt;
    return HttpError(HttpError::Kind::Build, std::string(upload_url), plain_http_refusal_text(*url));
}

// The archive goes into `shared_data` rather than `data`, so the request shares ownership of the
// caller's bytes.
void add_upload_form(platform::http::Request& request, std::string metadata_json,
                     std::shared_ptr<const std::string> kpar_bytes) {
    request.multipart.resize(2);
    request.multipart[0].name = "metadata";
    request.multipart[0].data = std::move(metadata_json);
    request.multipart[0].content_type = "application/json";
    request.multipart[1].name = "kpar";
    request.multipart[1].shared_data = std::move(kpar_bytes);
    request.multipart[1].file_name = "project.kpar";
    request.multipart[1].content_type = "application/zip";
}

} // namespace

std::expected<platform::http::Response, HttpError>
upload_request_multipart(const platform::http::Client& client, std::string_view upload_url, std::string_view token,
                         std::string metadata_json, std::shared_ptr<const std::string> kpar_bytes) {
    if (auto refusal = refuse_plain_http(upload_url)) return std::unexpected(std::move(*refusal));
    // The credential header goes through the builder's check, like every other credential.
    auto built = auth::RequestBuilder(client, platform::http::Method::Post, upload_url)
                     .header("Authorization", "Bearer " + std::string(token))
                     .build();
    if (!built) return std::unexpected(std::move(built.error()));
    platform::http::Request request = std::move(*built);
    // Both arguments are consumed here, so neither may be used after this call.
    add_upload_form(request, std::move(metadata_json), std::move(kpar_bytes));
    const std::string shown = platform::url::redact_url_userinfo(upload_url);
    platform::log::debug(auth::log_targets::auth, "POST (bearer auth) `{}`", shown);
    auto response = client.send(request);
    // Ends only a send that gave no answer; an answer such as 403 goes on to be logged and
    // returned.
    if (!response) return response;
    platform::log::debug(auth::log_targets::auth, "response to (bearer auth) `{}`: status {}, content type {}",
                         platform::url::redact_url_userinfo(response->url),
                         platform::http::status_text(response->status),
                         platform::text::debug_option(response->headers.get("Content-Type")));
    return response;
}

} // namespace bundra::operations
