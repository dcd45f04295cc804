#include "platform/http/client.hpp"

#include "keep_alive_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using test_support::KeepAliveServer;

// Asks for `count` paths as a lock does: each asked for ahead of need, a window of them at a
// time, then taken in order. Every answer must be the path itself, as a client asking one at a
// time gets it.
void fetch_as_a_lock_does(const KeepAliveServer& server, int count) {
    const Client client = build_http_client().value();
    const auto request = [&](int i) {
        return Request{Method::Get, server.url("/" + std::to_string(i)), {}, std::nullopt, {}};
    };
    constexpr int ahead = 200;
    for (int i = 0; i < count; ++i) {
        for (int next = i; next < std::min(count, i + ahead); ++next)
            client.prefetch(request(next));
        const auto answer = client.send(request(i));
        ASSERT_TRUE(answer) << i << ": " << answer.error().message();
        EXPECT_EQ(answer->body, "/" + std::to_string(i));
    }
}

// A server that keeps its connections and answers late gets many requests at once, on about as
// many connections as run at once: a connection that goes idle is kept for the next request,
// never closed to be opened again for the next burst (a thread of its own at such a server,
// a TLS handshake over HTTPS).
TEST(HttpKeepAlive, RequestsToALateKeepAliveServerReuseItsConnections) {
    constexpr int requests = 600;
    KeepAliveServer server({.late = 20ms});
    fetch_as_a_lock_does(server, requests);
    const auto asked = server.asked();
    EXPECT_EQ(asked.size(), static_cast<std::size_t>(requests));
    for (const auto& [path, times] : asked)
        EXPECT_EQ(times, 1) << path;
    EXPECT_LE(server.connections(), 150u) << "requests: " << requests;
}

// Servers that end their connections along the way: after a few answers each, saying so or not
// (as a keep-alive timeout does), or all from some request on. Every request is answered as it
// would be one at a time; a GET is sent again only after its connection was closed under it,
// never more than once more.
TEST(HttpKeepAlive, ServersThatEndTheirConnectionsStillAnswerEveryRequestOnce) {
    struct Case {
        const char* name;
        KeepAliveServer::Options options;
        bool may_resend;
    };
    const Case cases[] = {
        {"closes after 7 answers, saying so", {.late = 2ms, .close_after = 7}, false},
        {"closes after 7 answers, silently", {.late = 2ms, .close_after = 7, .says_close = false}, true},
        {"closes every connection from the 100th request on", {.late = 2ms, .closing_from = 100}, false},
    };
    constexpr int requests = 300;
    for (const auto& [name, options, may_resend] : cases) {
        SCOPED_TRACE(name);
        KeepAliveServer server(options);
        fetch_as_a_lock_does(server, requests);
        const auto asked = server.asked();
        EXPECT_EQ(asked.size(), static_cast<std::size_t>(requests));
        for (const auto& [path, times] : asked)
            EXPECT_LE(times, may_resend ? 2 : 1) << path;
    }
}

// A request that changes the server goes on a connection of its own that is not kept; the
// requests after it, on the handle it leaves, reuse the kept connection again.
TEST(HttpKeepAlive, RequestsAfterAWriteReuseTheKeptConnection) {
    KeepAliveServer server({});
    const Client client = build_http_client().value();
    const auto send = [&](Method method, const std::string& path) {
        const auto answer = client.send(Request{method, server.url(path), {}, std::nullopt, {}});
        ASSERT_TRUE(answer) << path << ": " << answer.error().message();
        EXPECT_EQ(answer->body, path);
    };
    send(Method::Get, "/before");
    send(Method::Delete, "/write");
    for (const char* path : {"/after-1", "/after-2", "/after-3"})
        send(Method::Get, path);
    EXPECT_EQ(server.connections(), 2u);
}

} // namespace
} // namespace platform::http
