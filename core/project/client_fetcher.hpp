#pragma once

#include "core/project/remote_fetcher.hpp"

namespace bundra::project {

// Sends every request through one client without credentials: for public servers, and for
// tests. Authenticated sending plugs in through the same interface.
class ClientFetcher final : public RemoteFetcher {
public:
    explicit ClientFetcher(platform::http::Client client) : client_(std::move(client)) {}

    std::expected<platform::http::Response, platform::http::HttpError> get(const std::string& url,
                                                                           std::string_view accept) const override;
    std::expected<ResponseHead, platform::http::HttpError>
    get_streaming(const std::string& url, std::string_view accept, const ChunkSink& sink,
                  const platform::http::StartSink& start = {}) const override;
    std::expected<platform::http::Response, platform::http::HttpError> open(const std::string& url,
                                                                            std::string_view accept) const override;
    bool prefetch(const std::string& url, std::string_view accept) const override;
    void prefetch_open(const std::string& url, std::string_view accept) const override;
    bool starts_ahead(const std::string& url, std::string_view accept) const override;
    bool answered_ahead(const std::string& url) const override { return client_.answered_ahead(url); }
    void prefetch_download(const std::string& url, std::string_view accept, std::uint64_t max_bytes) const override;
    void abandon_prefetch(const std::string& url) const override { client_.abandon_prefetch(url); }

private:
    platform::http::Client client_;
};

// The head of a response received whole or streamed.
ResponseHead response_head(const platform::http::Response& response);

} // namespace bundra::project
