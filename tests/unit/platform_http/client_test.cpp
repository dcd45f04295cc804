#include "platform/http/client.hpp"

#include "tests/support/http_fixture.hpp"

#include <gtest/gtest.h>

namespace platform::http {
namespace {

using test_support::HttpFixture;

Request get(std::string url) { return Request{Method::Get, std::move(url), {}, std::nullopt, {}}; }

TEST(HttpClient, GetSendsUserAgentAndReadsResponse) {
    HttpFixture server({{.path = "/a", .headers = {{"Content-Type", "application/json"}}, .body = "{}"}});
    const auto response = build_http_client()->send(get(server.url("/a"))).value();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "{}");
    EXPECT_EQ(response.headers.get("content-type").value(), "application/json");
    EXPECT_EQ(response.url, server.url("/a"));
    EXPECT_EQ(server.requests().at(0).header("User-Agent"), "bundra/0.2.1");
    EXPECT_EQ(build_http_client()->send(get(server.url("/missing")))->status, 404);
}

TEST(HttpClient, OperationClientFollowsRedirectsProbeClientDoesNot) {
    HttpFixture server(
        {{.path = "/from", .status = 302, .headers = {{"Location", "/to"}}}, {.path = "/to", .body = "arrived"}});
    const auto followed = build_http_client()->send(get(server.url("/from"))).value();
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "arrived");
    EXPECT_EQ(followed.url, server.url("/to"));
    const auto probed = build_probe_http_client()->send(get(server.url("/from"))).value();
    EXPECT_EQ(probed.status, 302);
    EXPECT_EQ(probed.headers.get("Location").value(), "/to");
}

TEST(HttpClient, AuthorizationStaysOnItsHost) {
    HttpFixture server({{.path = "/same", .status = 302, .headers = {{"Location", "/end"}}},
                        {.path = "/other", .status = 302, .headers = {{"Location", "http://localhost:{port}/end"}}},
                        {.path = "/end"}});
    for (const char* start : {"/same", "/other"}) {
        Request request = get(server.url(start));
        request.headers.add("Authorization", "Bearer secret");
        ASSERT_EQ(build_http_client()->send(request)->status, 200);
    }
    const auto log = server.requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1].header("Authorization"), "Bearer secret"); // same host
    EXPECT_EQ(log[3].path, "/end");
    EXPECT_FALSE(log[3].has_header("Authorization")); // localhost is another host
}

TEST(HttpClient, Failures) {
    HttpFixture server({{.path = "/loop", .status = 302, .headers = {{"Location", "/loop"}}},
                        {.path = "/slow", .body = "late", .delay_seconds = 2}});
    const auto loop = build_http_client()->send(get(server.url("/loop")));
    ASSERT_FALSE(loop.has_value());
    EXPECT_EQ(loop.error().kind(), HttpError::Kind::Redirect);

    const auto quick = Client::build({"bundra/0.2.1", true, 10, std::chrono::milliseconds(300)}).value();
    const auto slow = quick.send(get(server.url("/slow")));
    ASSERT_FALSE(slow.has_value());
    EXPECT_TRUE(slow.error().is_timeout());

    const auto refused = build_http_client()->send(get("http://user:pw@127.0.0.1:1/x"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), HttpError::Kind::Request);
    EXPECT_EQ(refused.error().message(), "error sending request for url (http://<redacted>@127.0.0.1:1/x)");
    ASSERT_NE(refused.error().source(), nullptr);
    EXPECT_EQ(format_error_chain(refused.error()).find("pw"), std::string::npos);
}

TEST(HttpClient, BodiesAndMethods) {
    HttpFixture server(
        {{.path = "/upload", .method = "POST", .status = 201}, {.path = "/file", .body = "abc", .body_size = 1000}});
    Request post{Method::Post, server.url("/upload"), {}, std::string("{\"a\":1}"), {}};
    post.headers.add("Content-Type", "application/json");
    EXPECT_EQ(build_http_client()->send(post)->status, 201);
    Request form{Method::Post, server.url("/upload"), {}, std::nullopt, {}};
    form.multipart.push_back({"file", "KPAR", std::nullopt, std::string("p.kpar"), std::string("application/zip")});
    EXPECT_EQ(build_http_client()->send(form)->status, 201);
    const auto head = build_http_client()->send(Request{Method::Head, server.url("/file"), {}, std::nullopt, {}});
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());

    const auto log = server.requests();
    EXPECT_EQ(log[0].body, "{\"a\":1}");
    EXPECT_TRUE(log[1].header("Content-Type").starts_with("multipart/form-data; boundary="));
    EXPECT_NE(log[1].body.find("filename=\"p.kpar\""), std::string::npos);
    EXPECT_NE(log[1].body.find("KPAR"), std::string::npos);
    EXPECT_EQ(log[2].method, "HEAD");
}

TEST(HttpClient, StreamedBodyCanBeRefusedMidway) {
    HttpFixture server({{.path = "/big", .body_size = 1 << 20}});
    std::size_t received = 0;
    const auto all = build_http_client()->send_streaming(get(server.url("/big")), [&](std::string_view chunk) {
        received += chunk.size();
        return true;
    });
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(received, 1u << 20);
    EXPECT_TRUE(all->body.empty());

    std::size_t seen = 0;
    const auto refused = build_http_client()->send_streaming(get(server.url("/big")), [&](std::string_view chunk) {
        seen += chunk.size();
        return seen <= 100000; // a running size limit
    });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), HttpError::Kind::BodyRejected);
}

TEST(HttpClient, OnlyASuccessfulFinalResponseStreamsItsBody) {
    HttpFixture server({{.path = "/missing", .status = 404, .body = "<html>no such file</html>", .body_size = 50000},
                        {.path = "/boom", .status = 500, .body = "trace"},
                        {.path = "/moved", .status = 302, .headers = {{"Location", "/ok"}}, .body = "see /ok"},
                        {.path = "/ok", .body = "content"}});
    struct Case {
        const char* path;
        bool follow_redirects;
        int status;
        std::string streamed;
    };
    for (const Case& c : {Case{"/missing", true, 404, ""}, Case{"/boom", true, 500, ""},
                          Case{"/moved", true, 200, "content"}, Case{"/moved", false, 302, ""}}) {
        const Client client = c.follow_redirects ? build_http_client().value() : build_probe_http_client().value();
        std::string streamed;
        const auto response = client.send_streaming(get(server.url(c.path)), [&](std::string_view chunk) {
            streamed.append(chunk);
            return streamed.size() <= 100; // a limit the error page would pass
        });
        ASSERT_TRUE(response.has_value()) << c.path;
        EXPECT_EQ(response->status, c.status) << c.path;
        EXPECT_EQ(streamed, c.streamed) << c.path;
        EXPECT_TRUE(response->body.empty()) << c.path;
    }
    // Without a sink every body is kept, whatever its status.
    EXPECT_EQ(build_http_client()->send(get(server.url("/boom")))->body, "trace");
}

} // namespace
} // namespace platform::http
