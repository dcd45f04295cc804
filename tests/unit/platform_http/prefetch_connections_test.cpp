#include "platform/http/client.hpp"

#include "loopback_connections.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using test_support::LoopbackConnections;

// Holds every answer until `together` requests are in at once, then answers each with
// "together" and closes its connection, as an HTTP/1.0 server does. A request that waited in
// vain (the client sent them one at a time) is answered "alone" instead of hanging the test.
class GatheringServer {
public:
    GatheringServer(std::string version, int together)
        : version_(std::move(version)), together_(together),
          connections_([this](int fd, const std::string&) { answer(fd); }) {}
    std::string url(std::string_view path) const { return connections_.url(path); }

private:
    void answer(int fd) {
        std::unique_lock lock(mutex_);
        ++arrived_;
        gathered_.notify_all();
        const bool met = gathered_.wait_for(lock, 5s, [this] { return arrived_ >= together_; });
        lock.unlock();
        const std::string body = met ? "together" : "alone";
        LoopbackConnections::send_all(fd, version_ + " 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                              "\r\n\r\n" + body);
    }

    std::string version_;
    int together_;
    std::mutex mutex_;
    std::condition_variable gathered_;
    int arrived_ = 0;
    LoopbackConnections connections_; // last: its threads use the members above
};

// Requests made ahead run at once, each over a connection of its own, whatever HTTP version the
// server speaks: none waits for another's connection to be reused.
TEST(HttpPrefetch, RequestsAheadRunTogetherOverClosingConnections) {
    constexpr int count = 4;
    for (const std::string version : {"HTTP/1.0", "HTTP/1.1"}) {
        SCOPED_TRACE(version);
        GatheringServer server(version, count);
        const Client client = build_http_client().value();
        const auto request = [&](int i) {
            return Request{Method::Get, server.url("/" + std::to_string(i)), {}, std::nullopt, {}};
        };
        for (int i = 0; i < count; ++i)
            client.prefetch(request(i));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(client.send(request(i)).value().body, "together") << i;
    }
}

} // namespace
} // namespace platform::http
