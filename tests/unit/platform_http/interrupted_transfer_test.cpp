#include "platform/http/client.hpp"
#include "platform/interrupt/interrupt_flag.hpp"

#include "body_take_case.hpp"
#include "loopback_connections.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace platform::http {
namespace {

using namespace std::chrono_literals;
using test_support::LoopbackConnections;

Request interrupted_get(std::string url) { return Request{Method::Get, std::move(url), {}, std::nullopt, {}}; }

// Ctrl-C while the server is silent, before its head or in the middle of its body: the wait
// ends with the request failed as interrupted (the server would hold it far past the test), and
// once cleared, the same client's next request goes through.
TEST(HttpInterruptedTransfer, CtrlCEndsTheWaitAndTheClientServesOnAfterwards) {
    std::atomic<int> requested = 0; // cleared only once the server's request is complete
    LoopbackConnections server([&server, &requested](int fd, const std::string& head) {
        if (head.starts_with("GET /ok ")) {
            LoopbackConnections::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
            return;
        }
        if (head.starts_with("GET /half "))
            LoopbackConnections::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf");
        platform::interrupt::request_interrupt();
        ++requested;
        while (!server.stopping())
            std::this_thread::sleep_for(10ms);
    });
    using Case = test_support::BodyTakeCase;
    using test_support::body_of;
    const Case cases[] = {
        {"no head", server.url("/silent"),
         [&](const Client& c, const std::string& url) { return body_of(c.send(interrupted_get(url))); }},
        {"half a body", server.url("/half"),
         [&](const Client& c, const std::string& url) { return body_of(c.open(interrupted_get(url))); }},
    };
    const Client client = Client::build({"bundra/0.2.1", true, 10, std::nullopt}).value();
    for (int done = 1; const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto body = c.take(client, c.url);
        while (requested < done)
            std::this_thread::sleep_for(1ms);
        ++done;
        ASSERT_FALSE(body.has_value()) << *body;
        ASSERT_NE(body.error().source(), nullptr);
        EXPECT_EQ(body.error().source()->message(), "interrupted");
        platform::interrupt::clear_interrupt();
        const auto after = client.send(interrupted_get(server.url("/ok")));
        ASSERT_TRUE(after.has_value()) << after.error().message();
        EXPECT_EQ(after->body, "ok");
    }
}

} // namespace
} // namespace platform::http
