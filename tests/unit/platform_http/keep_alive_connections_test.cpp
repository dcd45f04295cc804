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
// (as a keep-alive timeout does), or all from some request on, or by reading a request and closing
// without an answer (a keep-alive timeout met just as the request came), politely or with a reset.
// Every request is answered as it would be one at a time; a GET is sent again only after its
// connection was closed under it, never more than once more: never to another kept connection,
// which the server may be about to close as well.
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
        {"drops the 2nd request on each connection", {.late = 2ms, .drop_at = 2}, true},
        {"drops the 2nd request on each connection with a reset",
         {.late = 2ms, .drop_at = 2, .drop_resets = true},
         true},
        {"drops the 6th request on each connection", {.late = 2ms, .drop_at = 6}, true},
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

// Only a GET or HEAD whose kept connection was dropped under it is sent again, and only once, on a
// new connection: where another kept connection waits (one the server drops as well), it is not
// used for that; where none does, libcurl's own resend on the connection it makes is that once.
// A request on a connection made for it is not sent again: a write is always on one (its failure
// says the server may have received it), and so is a GET that found none kept.
TEST(HttpKeepAlive, OnlyARequestDroppedOnAKeptConnectionIsSentAgain) {
    const struct {
        const char* name;
        Method method;
        std::size_t drop_at;
        std::size_t kept;
        bool answered;
        int sent;
        std::size_t connections;
        bool may_have_received;
    } cases[] = {
        {"GET", Method::Get, 2, 1, true, 2, 2, false},       {"GET", Method::Get, 2, 2, true, 2, 3, false},
        {"HEAD", Method::Head, 2, 2, true, 2, 3, false},     {"POST", Method::Post, 2, 2, true, 1, 3, false},
        {"GET", Method::Get, 1, 0, false, 1, 1, false},      {"HEAD", Method::Head, 1, 0, false, 1, 1, false},
        {"POST", Method::Post, 1, 0, false, 1, 1, true},     {"PUT", Method::Put, 1, 0, false, 1, 1, true},
        {"DELETE", Method::Delete, 1, 0, false, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", dropped at request " << c.drop_at << " on a connection, "
                                        << c.kept << " kept");
        KeepAliveServer server({.late = 20ms, .drop_at = c.drop_at});
        const Client client = build_http_client().value();
        // Asked for at once, each on a connection of its own, then kept.
        const auto warm = [&](std::size_t i) {
            return Request{Method::Get, server.url("/warm-" + std::to_string(i)), {}, std::nullopt, {}};
        };
        for (std::size_t i = 0; i < c.kept; ++i)
            client.prefetch(warm(i));
        for (std::size_t i = 0; i < c.kept; ++i)
            ASSERT_TRUE(client.send(warm(i)));
        ASSERT_EQ(server.connections(), c.kept);
        const auto sent = client.send(Request{c.method, server.url("/x"), {}, std::nullopt, {}});
        EXPECT_EQ(sent.has_value(), c.answered) << (sent ? "" : format_error_chain(sent.error()));
        if (!sent) {
            EXPECT_EQ(format_error_chain(sent.error()).find("the server may have received it") != std::string::npos,
                      c.may_have_received)
                << format_error_chain(sent.error());
        }
        EXPECT_EQ(server.asked().at("/x"), c.sent);
        EXPECT_EQ(server.connections(), c.connections);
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
