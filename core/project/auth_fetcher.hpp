#pragma once

#include "core/auth/auth_policy.hpp"
#include "core/project/remote_fetcher.hpp"

#include <memory>
#include <optional>

namespace bundra::project {

// Sends every request of the remote kinds through the operation's authentication policy: the
// URL-glob credentials that match, held back until an anonymous attempt is refused, then the
// stored ones. Each call is one logical request, however many attempts it takes; only the
// accepted attempt's body reaches a streaming caller.
class AuthFetcher final : public RemoteFetcher {
public:
    AuthFetcher(std::shared_ptr<const auth::AuthPolicy> policy, platform::http::Client client)
        : policy_(std::move(policy)), client_(std::move(client)) {}

    std::expected<platform::http::Response, platform::http::HttpError> get(const std::string& url,
                                                                           std::string_view accept) const override;
    std::expected<ResponseHead, platform::http::HttpError>
    get_streaming(const std::string& url, std::string_view accept, const ChunkSink& sink,
                  const platform::http::StartSink& start = {}) const override;
    std::expected<platform::http::Response, platform::http::HttpError> open(const std::string& url,
                                                                            std::string_view accept) const override;
    bool prefetch(const std::string& url, std::string_view accept) const override;
    bool starts_ahead(const std::string& url, std::string_view accept) const override;
    bool answered_ahead(const std::string& url) const override { return client_.answered_ahead(url); }
    void prefetch_download(const std::string& url, std::string_view accept, std::uint64_t max_bytes) const override;
    void abandon_prefetch(const std::string& url) const override { client_.abandon_prefetch(url); }

private:
    // The request `get` sends first, when that one goes without credentials.
    std::optional<platform::http::Request> anonymous_first_request(const std::string& url,
                                                                   std::string_view accept) const;

    std::shared_ptr<const auth::AuthPolicy> policy_;
    platform::http::Client client_;
};

} // namespace bundra::project
