#include "platform/http/client.hpp"

#include "body_take_case.hpp"
#include "loopback_connections.hpp"
#include "tests/support/http_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using test_support::LoopbackConnections;

Request get_request(std::string url) { return Request{Method::Get, std::move(url), {}, std::nullopt, {}}; }

// Answers with a head at once, then a 30-byte body one byte every 100 ms: 10 bytes per second,
// never silent for long.
void drip(int fd, const std::string&) {
    if (!LoopbackConnections::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n")) return;
    for (int sent = 0; sent < 30; ++sent) {
        std::this_thread::sleep_for(100ms);
        if (!LoopbackConnections::send_all(fd, "x")) return;
    }
}

ClientSettings drip_settings() {
    ClientSettings settings{"bundra/0.2.1", true, 10, std::nullopt};
    settings.min_bytes_per_second = 20;
    settings.min_rate_period = 500ms;
    return settings;
}

// A server that keeps sending, but slower than the least rate, fails the request however its
// body is taken, naming the URL (without its user information); the idle time never passes.
TEST(HttpSlowTransfer, ADripFailsAsTooSlow) {
    EXPECT_EQ(ClientSettings{}.head_timeout, std::chrono::seconds(30));
    EXPECT_EQ(ClientSettings{}.min_bytes_per_second, 1024u);
    EXPECT_EQ(ClientSettings{}.min_rate_period, std::chrono::seconds(30));

    LoopbackConnections server(drip);
    const std::string with_user = server.url("/drip").insert(7, "user:pw@");
    using Case = test_support::BodyTakeCase;
    using test_support::body_of;
    const Case cases[] = {
        {"send", with_user, [&](const Client& c, const std::string& url) { return body_of(c.send(get_request(url))); }},
        {"send_streaming", server.url("/stream"),
         [&](const Client& c, const std::string& url) {
             return body_of(c.send_streaming(get_request(url), [](std::string_view) { return true; }));
         }},
        {"open", server.url("/open"),
         [&](const Client& c, const std::string& url) { return body_of(c.open(get_request(url))); }},
        {"prefetch", server.url("/ahead"),
         [&](const Client& c, const std::string& url) {
             c.prefetch(get_request(url));
             return body_of(c.send(get_request(url)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Client client = Client::build(drip_settings()).value();
        const auto body = c.take(client, c.url);
        ASSERT_FALSE(body.has_value()) << *body;
        EXPECT_TRUE(body.error().is_timeout());
        const std::string shown = c.url == with_user ? server.url("/drip").insert(7, "<redacted>@") : c.url;
        EXPECT_EQ(body.error().message(), "operation timed out for url (" + shown + ")");
        ASSERT_NE(body.error().source(), nullptr);
        EXPECT_EQ(body.error().source()->message(), "fewer than 20 bytes per second received over 500 milliseconds");
    }
}

// Sends `bytes` one at a time, `gap` apart, while the client listens.
bool trickle(int fd, std::string_view bytes, std::chrono::milliseconds gap) {
    for (const char c : bytes) {
        std::this_thread::sleep_for(gap);
        if (!LoopbackConnections::send_all(fd, std::string_view(&c, 1))) return false;
    }
    return true;
}

// Header bytes keep no transfer above the floor: a head trickled a line at a time fails once the
// head time is over, however fast its lines come, and a large head does not pad the body's first
// period. Both servers would finish well before a second period, had their header bytes counted.
TEST(HttpSlowTransfer, HeaderBytesDoNotCountTowardsTheFloor) {
    ClientSettings settings{"bundra/0.2.1", true, 10, std::nullopt};
    settings.head_timeout = 500ms;
    settings.min_bytes_per_second = 1000;
    settings.min_rate_period = 1500ms;
    struct Case {
        const char* name;
        LoopbackConnections::Answer answer;
        const char* failure;
    };
    const std::string line = "X-Padding: " + std::string(80, 'p') + "\r\n";
    const Case cases[] = {
        // About 4 KiB per second of header lines for two seconds, then a complete answer.
        {"trickled head",
         [&](int fd, const std::string&) {
             if (!LoopbackConnections::send_all(fd, "HTTP/1.1 200 OK\r\n")) return;
             for (int i = 0; i < 100; ++i) {
                 std::this_thread::sleep_for(20ms);
                 if (!LoopbackConnections::send_all(fd, line)) return;
             }
             LoopbackConnections::send_all(fd, "Content-Length: 1\r\n\r\nx");
         },
         "no answer head received within 500 milliseconds"},
        // 3 KiB of head at once, then 220 body bytes at 100 per second: done after 2.2 s.
        {"padded first period",
         [&](int fd, const std::string&) {
             std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 220\r\n";
             for (int i = 0; i < 34; ++i)
                 head += line;
             if (LoopbackConnections::send_all(fd, head + "\r\n")) trickle(fd, std::string(220, 'b'), 10ms);
         },
         "fewer than 1000 bytes per second received over 1500 milliseconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackConnections server(c.answer);
        const Client client = Client::build(settings).value();
        const auto answer = client.send(get_request(server.url("/slow")));
        ASSERT_FALSE(answer.has_value()) << answer->body.size();
        EXPECT_TRUE(answer.error().is_timeout());
        ASSERT_NE(answer.error().source(), nullptr);
        EXPECT_EQ(answer.error().source()->message(), c.failure);
    }
}

// A paused transfer (an opened body nobody reads), a caller busy between chunks and an answer
// made ahead that nobody has asked for yet are the caller's choice: that time counts against no
// server, however high the least rate.
TEST(HttpSlowTransfer, PausedOrUnwaitedTimeIsNotSlow) {
    constexpr std::size_t size = 4 * 1024 * 1024;
    test_support::HttpFixture server(
        {{.path = "/large", .body_size = size}, {.path = "/late", .body = "L", .delay_seconds = 0.2}});
    ClientSettings settings{"bundra/0.2.1", true, 10, std::nullopt};
    settings.min_bytes_per_second = 64 * 1024;
    settings.min_rate_period = 1s;
    struct Case {
        const char* name;
        std::function<void(const Client&)> meanwhile;
    };
    const Request late = get_request(server.url("/late"));
    const auto expect_late = [&](const Client& c) {
        const auto answer = c.send(late);
        ASSERT_TRUE(answer.has_value()) << answer.error().message();
        EXPECT_EQ(answer->body, "L");
    };
    const Case cases[] = {
        // Other requests drive the client for longer than the period while the body waits.
        {"paused",
         [&](const Client& c) {
             for (int i = 0; i < 6; ++i)
                 expect_late(c);
         }},
        {"busy", [](const Client&) { std::this_thread::sleep_for(1500ms); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Client client = Client::build(settings).value();
        client.prefetch(late);
        auto opened = client.open(get_request(server.url("/large"))).value();
        auto first = opened.body_stream->next_chunk();
        ASSERT_TRUE(first.has_value() && first->has_value());
        c.meanwhile(client);
        const auto rest = read_whole_body(opened, size);
        ASSERT_TRUE(rest.has_value()) << rest.error().message();
        EXPECT_EQ((*first)->size() + rest->size(), size);
        expect_late(client);
    }
}

} // namespace
} // namespace platform::http
