#include "platform/http/answers_ahead_watch.hpp"

#include "platform/http/client.hpp"
#include "tests/support/http_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform::http {
namespace {

using test_support::HttpFixture;

Request get(std::string url) { return Request{Method::Get, std::move(url), {}, std::nullopt, {}}; }

// While a wanted request waits, the watch hears of an answer made ahead as it comes in, takes it
// and asks for what it leads to: `/wanted` answers only once `/next` was asked for too, and
// `/next` is known only from `/first`'s answer. A wait inside the watch calls nothing.
TEST(AnswersAheadWatch, AnswersMadeAheadAreTakenWhileAnotherIsAwaited) {
    HttpFixture server({{.path = "/first", .body = "/next"},
                        {.path = "/wanted", .body = "wanted", .gate = 2},
                        {.path = "/next", .body = "next", .gate = 2}});
    const Client client = build_http_client().value();
    ASSERT_TRUE(client.prefetch(get(server.url("/first"))));
    int calls_inside = 0;
    std::string first;
    bool inside = false;
    const AnswersAheadWatch watch([&] {
        calls_inside += inside ? 1 : 0;
        if (!first.empty() || !client.answered_ahead(server.url("/first"))) return;
        inside = true;
        first = client.send(get(server.url("/first"))).value().body;
        inside = false;
        client.prefetch(get(server.url(first)));
    });
    EXPECT_EQ(client.send(get(server.url("/wanted"))).value().body, "wanted");
    EXPECT_EQ(first, "/next");
    EXPECT_EQ(calls_inside, 0);
    EXPECT_EQ(client.send(get(server.url("/next"))).value().body, "next");
    auto paths = server.request_paths();
    std::ranges::sort(paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"/first", "/next", "/wanted"})); // each asked once
}

} // namespace
} // namespace platform::http
