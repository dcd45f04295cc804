#include "core/project/auth_fetcher.hpp"

#include "core/auth/credential_transport.hpp"
#include "core/auth/glob_credentials.hpp"
#include "core/auth/send_with_auth.hpp"
#include "core/project/client_fetcher.hpp"

namespace bundra::project {

using platform::http::HttpError;
using platform::http::Method;

namespace {

std::expected<ResponseHead, HttpError> head_of(const auth::SendResult& response) {
    if (!response) return std::unexpected(response.error());
    return response_head(*response);
}

} // namespace

auth::CheckedUrl AuthFetcher::CheckedUrls::kept_or_parsed(const std::string& url) {
    {
        const std::lock_guard lock(mutex_);
        if (const auto found = kept_.find(url); found != kept_.end()) return found->second;
    }
    auth::CheckedUrl checked = auth::CheckedUrl::of(url);
    const std::lock_guard lock(mutex_);
    if (kept_.size() >= kMaxKept) kept_.clear();
    kept_.try_emplace(url, checked);
    return checked;
}

auth::CheckedUrl AuthFetcher::CheckedUrls::taken_or_parsed(const std::string& url) {
    {
        const std::lock_guard lock(mutex_);
        if (auto found = kept_.find(url); found != kept_.end()) {
            auth::CheckedUrl checked = std::move(found->second);
            kept_.erase(found);
            return checked;
        }
    }
    return auth::CheckedUrl::of(url);
}

void AuthFetcher::CheckedUrls::drop(const std::string& url) {
    const std::lock_guard lock(mutex_);
    kept_.erase(url);
}

std::size_t AuthFetcher::CheckedUrls::size() const {
    const std::lock_guard lock(mutex_);
    return kept_.size();
}

std::expected<platform::http::Response, HttpError> AuthFetcher::get(const std::string& url,
                                                                    std::string_view accept) const {
    return auth::send_with_auth(
        *policy_, client_,
        auth::request_factory(Method::Get, checked_->taken_or_parsed(auth::url_for_transport(url)), std::string(accept)));
}

std::expected<ResponseHead, HttpError> AuthFetcher::get_streaming(const std::string& url, std::string_view accept,
                                                                  const ChunkSink& sink,
                                                                  const platform::http::StartSink& start) const {
    const auto factory = auth::with_body_sink(
        auth::request_factory(Method::Get, checked_->taken_or_parsed(auth::url_for_transport(url)), std::string(accept)),
        sink, &start);
    return head_of(auth::send_with_auth(*policy_, client_, factory));
}

std::expected<platform::http::Response, HttpError> AuthFetcher::open(const std::string& url,
                                                                     std::string_view accept) const {
    return auth::send_with_auth(*policy_, client_,
                                auth::with_unread_body(auth::request_factory(
                                    Method::Get, checked_->taken_or_parsed(auth::url_for_transport(url)),
                                    std::string(accept))));
}

void AuthFetcher::abandon_prefetch(const std::string& url) const {
    checked_->drop(url);
    client_.abandon_prefetch(url);
}

std::size_t AuthFetcher::checked_urls_kept() const { return checked_->size(); }

} // namespace bundra::project

namespace bundra::project {

// Only a request whose first attempt goes without credentials is started ahead: the one
// `send_with_auth` makes when no URL glob matches. A URL with user information carries
// credentials, which the client never sends ahead, so `get` alone deals with it.
std::optional<platform::http::Request> AuthFetcher::anonymous_first_request(const std::string& url,
                                                                           std::string_view accept) const {
    using Match = auth::CredentialMatch<auth::HttpCredential>;
    if (auth::match_env_credentials(policy_->url_credentials(), url).kind != Match::Kind::None) return std::nullopt;
    auto request = auth::request_factory(Method::Get, checked_->kept_or_parsed(url), std::string(accept))(client_).build();
    if (!request) return std::nullopt;
    return std::move(*request);
}

bool AuthFetcher::prefetch(const std::string& url, std::string_view accept) const {
    auto request = anonymous_first_request(url, accept);
    return !request || client_.prefetch(*request);
}

void AuthFetcher::prefetch_open(const std::string& url, std::string_view accept) const {
    if (auto request = anonymous_first_request(url, accept)) client_.prefetch_open(*request);
}

bool AuthFetcher::starts_ahead(const std::string& url, std::string_view accept) const {
    return client_.settings().max_requests_ahead > 0 && anonymous_first_request(url, accept).has_value();
}

void AuthFetcher::prefetch_download(const std::string& url, std::string_view accept, std::uint64_t max_bytes) const {
    if (auto request = anonymous_first_request(url, accept)) client_.prefetch_to_file(*request, max_bytes);
}

} // namespace bundra::project
