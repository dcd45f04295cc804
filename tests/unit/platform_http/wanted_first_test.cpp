#include "platform/http/client.hpp"
#include "platform/http/origin_limit.hpp"

#include "loopback_connections.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using test_support::LoopbackConnections;

// Holds the answers to `/held/...` until `/wanted` has been answered; `/wanted` is answered at once,
// with "while held" when no held request has had its answer yet, so a client that sent it only
// once the held ones came back hears "after". Held answers give up after a few seconds, so that
// such a client does not hang the test.
class HoldingServer {
public:
    HoldingServer() : connections_([this](int fd, const std::string& head) { answer(fd, head); }) {}
    std::string url(std::string_view path) const { return connections_.url(path); }

private:
    void answer(int fd, const std::string& head) {
        std::unique_lock lock(mutex_);
        std::string body;
        if (head.starts_with("GET /held/")) {
            released_.wait_for(lock, 5s, [this] { return released_flag_ || connections_.stopping(); });
            ++held_answered_;
            body = "held";
        } else {
            body = held_answered_ == 0 ? "while held" : "after";
            released_flag_ = true;
            released_.notify_all();
        }
        lock.unlock();
        LoopbackConnections::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                              "\r\n\r\n" + body);
    }

    std::mutex mutex_;
    std::condition_variable released_;
    int held_answered_ = 0;
    bool released_flag_ = false;
    LoopbackConnections connections_; // last: its threads use the members above
};

// Requests made ahead fill the origin's places and hang; a request the caller then waits on, one
// never asked ahead or one asked ahead that had not started yet, is sent at once rather than
// after them. The held requests still end as they would have.
TEST(HttpWantedFirst, AWantedRequestIsSentWhileRequestsAheadFillTheLimit) {
    constexpr int held = 2 * detail::OriginLimit::kStart;
    // Another origin, answered at once: waiting for it starts the requests made ahead.
    LoopbackConnections elsewhere([](int fd, const std::string&) {
        LoopbackConnections::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    for (const bool wanted_asked_ahead : {false, true}) {
        SCOPED_TRACE(wanted_asked_ahead ? "asked ahead, still queued" : "not asked ahead");
        HoldingServer server;
        const Client client = build_http_client().value();
        const auto request = [&](const std::string& path) {
            return Request{Method::Get, server.url(path), {}, std::nullopt, {}};
        };
        for (int i = 0; i < held; ++i)
            client.prefetch(request("/held/" + std::to_string(i)));
        if (wanted_asked_ahead) client.prefetch(request("/wanted"));
        ASSERT_EQ(client.send(Request{Method::Get, elsewhere.url("/"), {}, std::nullopt, {}}).value().body, "ok");
        EXPECT_EQ(client.send(request("/wanted")).value().body, "while held");
        for (int i = 0; i < held; ++i)
            EXPECT_EQ(client.send(request("/held/" + std::to_string(i))).value().body, "held") << i;
    }
}

} // namespace
} // namespace platform::http
