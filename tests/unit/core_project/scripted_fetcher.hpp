#pragma once

// A `RemoteFetcher` that answers from a script instead of the network, so that a test can
// shape every response (status, announced length, chunking, a broken transfer) exactly.

#include "core/project/remote_fetcher.hpp"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace project_test {

struct ScriptedResponse {
    int status = 200;
    std::vector<std::string> chunks{};
    std::optional<std::uint64_t> content_length{};
    std::optional<platform::http::HttpError> failure{}; // instead of a response, after the chunks
};

class ScriptedFetcher final : public bundra::project::RemoteFetcher {
public:
    explicit ScriptedFetcher(std::vector<ScriptedResponse> script) : script_(script.begin(), script.end()) {}

    mutable std::vector<std::string> urls{};
    mutable std::vector<std::string> methods{}; // "GET" (whole or streamed) or "OPEN" (body left unread)
    mutable std::size_t chunks_taken = 0;

    std::expected<platform::http::Response, platform::http::HttpError> get(const std::string& url,
                                                                           std::string_view accept) const override {
        std::string body;
        auto head = get_streaming(url, accept, [&](std::string_view chunk) {
            body.append(chunk);
            return true;
        });
        if (!head) return std::unexpected(head.error());
        return platform::http::Response{head->status, head->url, {}, body};
    }

    std::expected<bundra::project::ResponseHead, platform::http::HttpError>
    get_streaming(const std::string& url, std::string_view, const bundra::project::ChunkSink& sink,
                  const platform::http::StartSink& start = {}) const override {
        auto next = take(url, "GET");
        if (!next) return std::unexpected(next.error());
        const auto refused = [&] {
            return std::unexpected(platform::http::HttpError(platform::http::HttpError::Kind::BodyRejected, url, ""));
        };
        // As the client does: only the body of a success reaches the sinks.
        const bool success = next->status >= 200 && next->status <= 299;
        if (success && !next->chunks.empty() && start && !start({next->status, next->content_length})) return refused();
        for (const auto& chunk : success ? next->chunks : std::vector<std::string>{}) {
            ++chunks_taken;
            if (!sink(chunk)) return refused();
        }
        if (next->failure) return std::unexpected(*next->failure);
        return bundra::project::ResponseHead{next->status, url, next->content_length};
    }

    // The chunks are handed out one by one as the body is read, then the failure, if any. A
    // failure other than a body's, with no chunks, means that no response came.
    std::expected<platform::http::Response, platform::http::HttpError> open(const std::string& url,
                                                                            std::string_view) const override {
        auto next = take(url, "OPEN");
        if (!next) return std::unexpected(next.error());
        if (next->failure && next->chunks.empty() && next->failure->kind() != platform::http::HttpError::Kind::Body)
            return std::unexpected(*next->failure);
        platform::http::Response response{next->status, url, {}, {}};
        response.body_stream = std::make_unique<ScriptedBody>(url, next->chunks, next->failure, chunks_taken);
        return response;
    }

private:
    class ScriptedBody final : public platform::http::BodyStream {
    public:
        ScriptedBody(std::string url, std::vector<std::string> chunks,
                     std::optional<platform::http::HttpError> failure, std::size_t& taken)
            : BodyStream(std::move(url)), chunks_(std::move(chunks)), failure_(std::move(failure)), taken_(taken) {}

        std::expected<std::optional<std::string>, platform::http::HttpError> next_chunk() override {
            if (next_ < chunks_.size()) {
                ++taken_;
                return chunks_[next_++];
            }
            if (failure_) return std::unexpected(*failure_);
            return std::nullopt;
        }

    private:
        std::vector<std::string> chunks_;
        std::optional<platform::http::HttpError> failure_;
        std::size_t& taken_;
        std::size_t next_ = 0;
    };

    std::expected<ScriptedResponse, platform::http::HttpError> take(const std::string& url, std::string method) const {
        urls.push_back(url);
        methods.push_back(std::move(method));
        if (script_.empty())
            return std::unexpected(
                platform::http::HttpError(platform::http::HttpError::Kind::Request, url, "no script"));
        ScriptedResponse next = script_.front();
        script_.pop_front();
        return next;
    }

    mutable std::deque<ScriptedResponse> script_;
};

} // namespace project_test
