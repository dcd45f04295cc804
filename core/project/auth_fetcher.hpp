#pragma once

#include "core/auth/auth_policy.hpp"
#include "core/auth/request_builder.hpp"
#include "core/project/remote_fetcher.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace bundra::project {

// Sends every request of the remote kinds through the operation's authentication policy: the
// URL-glob credentials that match, held back until an anonymous attempt is refused, then the
// stored ones. Each call is one logical request, however many attempts it takes; only the
// accepted attempt's body reaches a streaming caller. A request asked ahead makes each of its
// attempts ahead once the answer before it calls for it, so credentials never make requests go
// one at a time.
class AuthFetcher final : public RemoteFetcher {
public:
    AuthFetcher(std::shared_ptr<const auth::AuthPolicy> policy, platform::http::Client client)
        : policy_(std::move(policy)), client_(std::move(client)), checked_(std::make_shared<CheckedUrls>()) {}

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
    void abandon_prefetch(const std::string& url) const override;

    // The URLs asked ahead whose parse is kept for their later calls (for tests).
    std::size_t checked_urls_kept() const;

private:
    // The URLs asked ahead as parsed, by their text: a URL is asked whether it starts ahead,
    // started (again and again while no room is left) and then sent, and its parse costs more
    // than the rest of a request's set-up. A parse depends on the text alone, so a kept one is
    // what a new parse would give. Its send takes it out; past `kMaxKept` (URLs asked ahead and
    // never sent) all are dropped.
    class CheckedUrls {
    public:
        static constexpr std::size_t kMaxKept = 4096;

        auth::CheckedUrl kept_or_parsed(const std::string& url);
        auth::CheckedUrl taken_or_parsed(const std::string& url);
        void drop(const std::string& url);
        std::size_t size() const;

    private:
        mutable std::mutex mutex_;
        std::unordered_map<std::string, auth::CheckedUrl> kept_;
    };

    // A request made ahead: `get`'s first attempt, and what decides the attempts after it.
    struct Ahead {
        platform::http::Request request;
        std::shared_ptr<platform::http::AheadFollowUp> follow_up;
    };
    std::optional<Ahead> first_attempt(const std::string& url, std::string_view accept) const;
    bool may_follow(const std::string& url) const;

    std::shared_ptr<const auth::AuthPolicy> policy_;
    platform::http::Client client_;
    std::shared_ptr<CheckedUrls> checked_;
};

} // namespace bundra::project
