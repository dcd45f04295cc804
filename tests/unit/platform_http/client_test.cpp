#include "platform/http/client.hpp"

#include "loopback_connections.hpp"
#include "tests/support/http_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace platform::http {
namespace {

using test_support::HttpFixture;

Request get(std::string url) { return Request{Method::Get, std::move(url), {}, std::nullopt, {}}; }

// A loopback server that accepts every connection, reads the request, writes `answer` (maybe
// nothing, maybe a head and the start of a body) and then stays silent with the connection open.
class StallingServer {
public:
    explicit StallingServer(std::string answer)
        : answer_(std::move(answer)), connections_([this](int fd, const std::string&) {
              test_support::LoopbackConnections::send_all(fd, answer_);
              while (!connections_.stopping())
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }) {}
    std::string url(std::string_view path) const { return connections_.url(path); }

private:
    std::string answer_;
    test_support::LoopbackConnections connections_; // last: its threads use the answer
};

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

// A request carrying a credential (header, body or URL user information) follows a redirect
// only within its origin; elsewhere it stops before anything is sent there. A request asked for
// ahead (a POST never is) ends the same.
TEST(HttpClient, CredentialsFollowRedirectsOnlyWithinTheirOrigin) {
    HttpFixture server(
        {{.path = "/same", .status = 302, .headers = {{"Location", "/end"}}},
         {.path = "/other", .status = 302, .headers = {{"Location", "http://localhost:{port}/end"}}},
         {.path = "/keep", .method = "POST", .status = 307, .headers = {{"Location", "http://localhost:{port}/end"}}},
         {.path = "/end"},
         {.path = "/end", .method = "POST"}});
    const auto url_with_user = [&](std::string_view path) {
        return "http://user:pw@127.0.0.1:" + std::to_string(server.port()) + std::string(path);
    };
    struct Case {
        const char* what;
        Request request;
        bool followed;
    };
    Request bearer = get(server.url("/same"));
    bearer.headers.add("Authorization", "Bearer secret");
    Request bearer_away = get(server.url("/other"));
    bearer_away.headers.add("Authorization", "Bearer secret");
    Request token_body{Method::Post, server.url("/keep"), {}, std::string("{\"token\":\"secret\"}"), {}, true};
    const std::vector<Case> cases = {
        {"header, same origin", bearer, true},
        {"header, other host", bearer_away, false},
        {"credential body, 307 to another host", token_body, false},
        {"user information, other host", get(url_with_user("/other")), false},
        {"user information, same origin", get(url_with_user("/same")), true},
    };
    for (const bool ahead : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(ahead ? "asked ahead" : "sent when asked");
            const std::size_t before = server.requests().size();
            const Client client = build_http_client().value();
            if (ahead) {
                ASSERT_TRUE(client.prefetch(c.request));
            }
            const auto response = client.send(c.request);
            const auto log = server.requests();
            if (c.followed) {
                ASSERT_TRUE(response.has_value()) << c.what;
                EXPECT_EQ(response->status, 200) << c.what;
                ASSERT_EQ(log.size(), before + 2) << c.what;
                EXPECT_EQ(log.back().path, "/end") << c.what;
                continue;
            }
            ASSERT_FALSE(response.has_value()) << c.what;
            EXPECT_EQ(response.error().kind(), HttpError::Kind::Redirect) << c.what;
            EXPECT_NE(format_error_chain(response.error()).find("not redirected to another origin"), std::string::npos);
            EXPECT_EQ(format_error_chain(response.error()).find("pw"), std::string::npos) << c.what;
            EXPECT_EQ(log.size(), before + 1) << c.what; // nothing reached the other host
        }
    }
    const auto log = server.requests();
    EXPECT_EQ(log[1].header("Authorization"), "Bearer secret"); // same origin keeps it
    // A request without credentials still follows anywhere.
    EXPECT_EQ(build_http_client()->send(get(server.url("/other")))->status, 200);
}

// Content decoding happens before counting, so a small compressed body cannot become a huge
// one in memory; a streamed body is left to its sink's bound.
TEST(HttpClient, BodiesInMemoryAreBoundedAfterDecoding) {
    constexpr std::size_t over = 16 * 1024 * 1024 + 1;
    HttpFixture server(
        {{.path = "/bomb", .body_size = over, .gzip = true}, {.path = "/small", .body = "abc", .gzip = true}});
    const auto bomb = build_http_client()->send(get(server.url("/bomb")));
    ASSERT_FALSE(bomb.has_value());
    EXPECT_EQ(bomb.error().kind(), HttpError::Kind::Body);
    // The message itself names the limit: callers that quote only the message keep it.
    EXPECT_EQ(bomb.error().message(), "error reading a body from connection for url (" + server.url("/bomb") +
                                          "): the body is larger than the limit of 16777216 bytes");
    EXPECT_EQ(build_http_client()->send(get(server.url("/small")))->body, "abc");

    std::size_t streamed = 0;
    const auto whole = build_http_client()->send_streaming(get(server.url("/bomb")), [&](std::string_view chunk) {
        streamed += chunk.size();
        return true;
    });
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(streamed, over);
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

// A server that stops sending, before its head or in the middle of a body, fails the request
// once nothing arrived for the idle time, whichever way the body is taken, naming the URL.
TEST(HttpClient, SilentServerTimesOut) {
    EXPECT_EQ(ClientSettings{}.idle_timeout, std::chrono::seconds(30));
    EXPECT_EQ(ClientSettings{}.connect_timeout, std::chrono::seconds(30));
    EXPECT_EQ(build_http_client()->settings().idle_timeout, std::chrono::seconds(30));

    ClientSettings settings{"bundra/0.2.1", true, 10, std::nullopt};
    settings.idle_timeout = std::chrono::milliseconds(300);
    const Client client = Client::build(settings).value();
    const auto expect_timeout = [](const std::expected<Response, HttpError>& result, const std::string& url) {
        ASSERT_FALSE(result.has_value());
        EXPECT_TRUE(result.error().is_timeout());
        EXPECT_EQ(result.error().message(), "operation timed out for url (" + url + ")");
        ASSERT_NE(result.error().source(), nullptr);
        EXPECT_EQ(result.error().source()->message(), "nothing received for 300 milliseconds");
    };

    StallingServer silent("");
    expect_timeout(client.send(get(silent.url("/index.json"))), silent.url("/index.json"));

    StallingServer halfway("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
    expect_timeout(client.send(get(halfway.url("/memory"))), halfway.url("/memory"));
    expect_timeout(client.send_streaming(get(halfway.url("/sink")), [](std::string_view) { return true; }),
                   halfway.url("/sink"));
    auto opened = client.open(get(halfway.url("/open"))).value();
    const auto body = read_whole_body(opened);
    ASSERT_FALSE(body.has_value());
    EXPECT_TRUE(body.error().is_timeout());
}

// A request started ahead is answered to the `send` of the same request, failures included, and
// is sent once; a request that differs is sent afresh, and a client that runs nothing ahead sends
// nothing before it is asked.
TEST(HttpClient, PrefetchedRequestsAnswerTheirSend) {
    HttpFixture server({{.path = "/a", .body = "A"},
                        {.path = "/b", .body = "B"},
                        {.path = "/big", .body_size = 64},
                        {.path = "/c", .body = "C"}});
    ClientSettings settings{"bundra/0.2.1", true, 10, std::nullopt};
    settings.max_body_bytes = 16;
    const Client client = Client::build(settings).value();
    for (const char* path : {"/a", "/b", "/big"})
        client.prefetch(get(server.url(path)));
    EXPECT_EQ(client.send(get(server.url("/b")))->body, "B");
    EXPECT_EQ(client.send(get(server.url("/a")))->body, "A");
    const auto big = client.send(get(server.url("/big")));
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error().message(), Client::build(settings)->send(get(server.url("/big"))).error().message());
    EXPECT_EQ(client.send(get(server.url("/a")))->body, "A"); // taken once, then sent again

    client.prefetch(get(server.url("/c")));
    Request with_header = get(server.url("/c"));
    with_header.headers.add("X-Differs", "1");
    EXPECT_EQ(client.send(with_header)->body, "C");

    auto paths = server.request_paths();
    std::ranges::sort(paths.begin(), paths.begin() + 3);
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 5),
              (std::vector<std::string>{"/a", "/b", "/big", "/big", "/a"}));
    const auto log = server.requests();
    EXPECT_TRUE(std::ranges::any_of(log, [](const auto& r) { return r.path == "/c" && r.has_header("X-Differs"); }));

    settings.max_requests_ahead = 0;
    const Client serial = Client::build(settings).value();
    HttpFixture quiet({{.path = "/a", .body = "A"}, {.path = "/b", .body = "B"}});
    serial.prefetch(get(quiet.url("/a")));
    EXPECT_EQ(serial.send(get(quiet.url("/b")))->body, "B");
    EXPECT_EQ(quiet.request_paths(), std::vector<std::string>{"/b"});
}

// A body of several MiB, each part different, so that a part lost or repeated shows.
std::string numbered_body(std::size_t at_least) {
    std::string body;
    for (std::size_t i = 0; body.size() < at_least; ++i)
        body += std::to_string(i) + ",";
    return body;
}

// Whatever takes it, an answer past what is held in memory ahead is fetched once and reads as
// the answer fetched on demand; where no temporary file can be made it is asked for again.
TEST(HttpClient, LargeAnswersAheadAreFetchedOnce) {
    const std::string large = numbered_body(3 * 1024 * 1024 / 2);
    HttpFixture server({{.path = "/large", .body = large}});
    const Request request = get(server.url("/large"));
    struct Case {
        const char* what;
        std::function<std::string(const Client&)> take;
    };
    const std::vector<Case> cases = {
        {"send", [&](const Client& c) { return c.send(request).value().body; }},
        {"open",
         [&](const Client& c) {
             auto opened = c.open(request).value();
             return read_whole_body(opened).value();
         }},
        {"open, read in chunks",
         [&](const Client& c) {
             const auto opened = c.open(request).value();
             std::string body;
             while (auto chunk = opened.body_stream->next_chunk().value())
                 body += *chunk;
             return body;
         }},
        {"send_streaming",
         [&](const Client& c) {
             std::string body;
             EXPECT_TRUE(c.send_streaming(request, [&](std::string_view chunk) {
                              body.append(chunk);
                              return true;
                          }).has_value());
             return body;
         }},
    };
    for (const bool spool_dir_missing : {false, true}) {
        const char* saved = std::getenv("TMPDIR");
        const std::string saved_dir = saved != nullptr ? saved : "";
        if (spool_dir_missing) ::setenv("TMPDIR", "/nonexistent/spool-dir", 1);
        for (const auto& c : cases) {
            const std::size_t before = server.requests().size();
            const Client client = build_http_client().value();
            ASSERT_TRUE(client.prefetch(request));
            EXPECT_EQ(c.take(client), large) << c.what;
            EXPECT_EQ(server.requests().size() - before, spool_dir_missing ? 2u : 1u) << c.what;
        }
        if (saved != nullptr)
            ::setenv("TMPDIR", saved_dir.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
}

// An answer made ahead fails where its request would have been made, as it would have failed
// there: past the body limit at `send` (or when its opened body is read), cut short after the
// part kept in a temporary file when its opened body is read.
TEST(HttpClient, LargeAnswersAheadFailAsOnDemand) {
    ClientSettings settings{"bundra/0.2.1", true, 10, std::nullopt};
    settings.max_body_bytes = 3 * 1024 * 1024 / 2;
    HttpFixture server({{.path = "/over", .body_size = 2 * 1024 * 1024}});
    const Request over = get(server.url("/over"));
    const Client client = Client::build(settings).value();
    ASSERT_TRUE(client.prefetch(over));
    const auto sent = client.send(over);
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error().message(), Client::build(settings)->send(over).error().message());
    EXPECT_EQ(sent.error().message(), "error reading a body from connection for url (" + over.url +
                                          "): the body is larger than the limit of 1572864 bytes");
    ASSERT_TRUE(client.prefetch(over));
    auto opened = client.open(over).value();
    EXPECT_EQ(opened.status, 200);
    EXPECT_EQ(read_whole_body(opened, settings.max_body_bytes).error().message(), sent.error().message());

    // The head promises 2 MiB, the connection closes after 1.5 MiB.
    const std::string part = numbered_body(3 * 1024 * 1024 / 2);
    std::atomic<int> answered{0};
    test_support::LoopbackConnections cut([&](int fd, const std::string&) {
        ++answered;
        test_support::LoopbackConnections::send_all(
            fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(2 * 1024 * 1024) + "\r\n\r\n" + part);
    });
    const Request cut_short = get(cut.url("/cut"));
    const Client roomy = build_http_client().value();
    auto on_demand = roomy.open(cut_short).value();
    const auto expected = read_whole_body(on_demand);
    ASSERT_FALSE(expected.has_value());
    ASSERT_TRUE(roomy.prefetch(cut_short));
    auto ahead = roomy.open(cut_short).value();
    const auto got = read_whole_body(ahead);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(format_error_chain(got.error()), format_error_chain(expected.error()));
    EXPECT_EQ(answered, 2);
}

// A download made ahead offers its file whole to the caller that streams it, which may take it
// in place of the chunks; only a success is offered, and a caller that leaves it gets the chunks.
TEST(HttpClient, ADownloadMadeAheadIsOfferedWhole) {
    const std::string body = numbered_body(200000);
    HttpFixture server({{.path = "/a", .body = body}, {.path = "/missing", .status = 404, .body = "no"}});
    enum class Start { Take, Leave, Refuse };
    struct Case {
        const char* what;
        const char* path;
        bool ahead;
        Start start;
        bool offered;
        std::string taken, streamed;
        bool refused = false;
    };
    const std::vector<Case> cases = {
        {"taken", "/a", true, Start::Take, true, body, ""},
        {"left", "/a", true, Start::Leave, true, "", body},
        {"refused", "/a", true, Start::Refuse, true, "", "", true},
        {"not a success", "/missing", true, Start::Take, false, "", ""},
        {"not made ahead", "/a", false, Start::Take, false, "", body},
    };
    for (const Case& c : cases) {
        const Client client = build_http_client().value();
        const Request request = get(server.url(c.path));
        if (c.ahead) {
            ASSERT_TRUE(client.prefetch_to_file(request, 1 << 20)) << c.what;
        }
        bool offered = false;
        std::string taken, streamed;
        const auto response = client.send_streaming(
            request,
            [&](std::string_view chunk) {
                streamed.append(chunk);
                return true;
            },
            [&](const ResponseStart& start) {
                offered = start.received != nullptr;
                if (offered && c.start == Start::Take) {
                    EXPECT_TRUE((*start.received)->replay([&](std::string_view chunk) {
                        taken.append(chunk);
                        return true;
                    }));
                    start.received->reset();
                }
                return c.start != Start::Refuse;
            });
        EXPECT_EQ(offered, c.offered) << c.what;
        EXPECT_EQ(taken, c.taken) << c.what;
        EXPECT_EQ(streamed, c.streamed) << c.what;
        if (c.refused) {
            ASSERT_FALSE(response.has_value()) << c.what;
            EXPECT_EQ(response.error().kind(), HttpError::Kind::BodyRejected) << c.what;
        } else {
            ASSERT_TRUE(response.has_value()) << c.what;
        }
    }
    EXPECT_EQ(server.requests().size(), cases.size());
}

// An opened request takes the answer made ahead: the status first, the body only when read. A
// body past the limit is refused from that answer when read, never asked for again (nor one
// that goes unread, as with a 404).
TEST(HttpClient, PrefetchedRequestsAnswerTheirOpen) {
    HttpFixture server({{.path = "/found", .body = "F"},
                        {.path = "/gone", .status = 404, .body = "no"},
                        {.path = "/over", .body_size = 4096},
                        {.path = "/gone-long", .status = 404, .body_size = 4096}});
    ClientSettings settings{"bundra/0.2.1", true, 10, std::nullopt};
    settings.max_body_bytes = 1024;
    const Client client = Client::build(settings).value();
    for (const char* path : {"/found", "/gone", "/over", "/gone-long"})
        client.prefetch(get(server.url(path)));
    auto found = client.open(get(server.url("/found")));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->status, 200);
    EXPECT_EQ(read_whole_body(*found, 16).value(), "F");
    for (const char* path : {"/gone", "/gone-long"}) {
        const auto gone = client.open(get(server.url(path)));
        ASSERT_TRUE(gone.has_value()) << path;
        EXPECT_EQ(gone->status, 404) << path;
    }
    auto over = client.open(get(server.url("/over")));
    ASSERT_TRUE(over.has_value());
    EXPECT_EQ(over->status, 200);
    const auto refused = read_whole_body(*over, settings.max_body_bytes);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().body_limit(), settings.max_body_bytes);
    auto paths = server.request_paths();
    std::ranges::sort(paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"/found", "/gone", "/gone-long", "/over"}));
}

// Requests made ahead for `open` run together and answer whichever way they are taken: opened,
// their bodies unread until read; sent; streamed (only a success's body reaching the sink).
TEST(HttpClient, RequestsAheadForOpenRunTogetherAndAnswerEveryTake) {
    HttpFixture server({{.path = "/opened", .body = "O", .delay_seconds = 0.3},
                        {.path = "/sent", .body = "S", .delay_seconds = 0.3},
                        {.path = "/streamed", .body = "T", .delay_seconds = 0.3},
                        {.path = "/gone", .status = 404, .body = "no", .delay_seconds = 0.3}});
    const Client client = Client::build({"bundra/0.2.1", true, 10, std::nullopt}).value();
    for (const char* path : {"/opened", "/sent", "/streamed", "/gone"})
        ASSERT_TRUE(client.prefetch_open(get(server.url(path))));
    auto opened = client.open(get(server.url("/opened")));
    ASSERT_TRUE(opened.has_value()) << opened.error().message();
    EXPECT_EQ(read_whole_body(*opened).value(), "O");
    EXPECT_EQ(client.send(get(server.url("/sent")))->body, "S");
    std::string streamed;
    const BodySink sink = [&streamed](std::string_view chunk) {
        streamed.append(chunk);
        return true;
    };
    EXPECT_EQ(client.send_streaming(get(server.url("/streamed")), sink)->status, 200);
    EXPECT_EQ(streamed, "T");
    const auto gone = client.open(get(server.url("/gone")));
    ASSERT_TRUE(gone.has_value());
    EXPECT_EQ(gone->status, 404);
    EXPECT_EQ(server.most_in_flight(), 4);
    auto paths = server.request_paths();
    std::ranges::sort(paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"/gone", "/opened", "/sent", "/streamed"}));
}

// Requests ahead are held in a window (twice the number run at once): past it the client starts
// nothing and says so, and takes more once answers were taken. An answer that a whole window of
// taken answers passed over gives way to a new request; its own request is still answered.
TEST(HttpClient, PrefetchWindowIsBounded) {
    std::vector<HttpFixture::Route> routes;
    for (int i = 0; i < 12; ++i)
        routes.push_back({.path = "/p" + std::to_string(i), .body = "P" + std::to_string(i)});
    HttpFixture server(routes);
    ClientSettings settings{"bundra/0.2.1", true, 10, std::nullopt};
    settings.max_requests_ahead = 2;
    const Client client = Client::build(settings).value();
    const auto ahead = [&](int i) { return client.prefetch(get(server.url("/p" + std::to_string(i)))); };
    const auto send = [&](int i) { return client.send(get(server.url("/p" + std::to_string(i))))->body; };

    for (const int i : {0, 1, 2, 3})
        EXPECT_TRUE(ahead(i)) << i;
    EXPECT_FALSE(ahead(4));
    EXPECT_TRUE(ahead(2)); // already held
    EXPECT_EQ(send(1), "P1");
    EXPECT_TRUE(ahead(4));
    EXPECT_FALSE(ahead(5));
    for (const int i : {2, 3, 4})
        EXPECT_EQ(send(i), "P" + std::to_string(i));
    for (const int i : {5, 6, 7})
        EXPECT_TRUE(ahead(i)) << i;
    EXPECT_TRUE(ahead(8)); // /p0 was passed over by four taken answers: it makes room
    EXPECT_FALSE(ahead(9));
    for (const int i : {0, 5, 6, 7, 8})
        EXPECT_EQ(send(i), "P" + std::to_string(i));
    const auto paths = server.request_paths();
    EXPECT_EQ(std::ranges::count(paths, "/p9"), 0);
    for (const int i : {1, 2, 3, 4, 5, 6, 7, 8})
        EXPECT_EQ(std::ranges::count(paths, "/p" + std::to_string(i)), 1) << i;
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

// An opened response comes back with its head; its body arrives chunk by chunk as it is asked
// for, whatever the status, and a transfer that breaks off fails the read that meets the break.
TEST(HttpClient, OpenedBodyIsReadChunkByChunk) {
    HttpFixture server({{.path = "/big", .body = "start", .body_size = 200000},
                        {.path = "/missing", .status = 404, .body = "no such file"},
                        {.path = "/cut", .body = "0123456789", .cut_after = 4}});
    const auto client = build_http_client().value();
    auto big = client.open(get(server.url("/big"))).value();
    EXPECT_EQ(big.status, 200);
    EXPECT_EQ(big.headers.get("Content-Length"), "200005");
    ASSERT_NE(big.body_stream, nullptr);
    std::string body;
    std::size_t chunks = 0;
    while (auto chunk = big.body_stream->next_chunk().value()) {
        ASSERT_FALSE(chunk->empty());
        body += *chunk;
        ++chunks;
    }
    EXPECT_EQ(body.size(), 200005u);
    EXPECT_TRUE(body.starts_with("startxxx"));
    EXPECT_GT(chunks, 1u);

    auto missing = client.open(get(server.url("/missing"))).value();
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(read_whole_body(missing).value(), "no such file");

    auto cut = client.open(get(server.url("/cut"))).value();
    std::string before_break;
    auto chunk = cut.body_stream->next_chunk();
    while (chunk && *chunk) {
        before_break += **chunk;
        chunk = cut.body_stream->next_chunk();
    }
    EXPECT_EQ(before_break, "0123");
    ASSERT_FALSE(chunk.has_value());
    EXPECT_EQ(chunk.error().kind(), HttpError::Kind::Body);

    // Dropping an unread body abandons it; the client goes on working.
    { auto dropped = client.open(get(server.url("/big"))).value(); }
    EXPECT_EQ(client.send(get(server.url("/missing")))->body, "no such file");
}

// One client serves request after request on the handles its ended transfers leave: nothing of a
// request (method, body, headers, credentials) carries over into the next, and a request made
// while another is still running (here from its body sink) gets a handle of its own.
TEST(HttpClient, RequestsOfOneClientDoNotLeakIntoEachOther) {
    HttpFixture server({{.path = "/up", .method = "POST", .status = 201},
                        {.path = "/file", .body = "abc"},
                        {.path = "/outer", .body = "outer"},
                        {.path = "/inner", .body = "inner"}});
    const Client client = build_http_client().value();
    Request post{Method::Post, server.url("/up"), {}, std::string("payload"), {}};
    post.headers.add("X-Once", "1");
    post.headers.add("Authorization", "Bearer secret");
    EXPECT_EQ(client.send(post)->status, 201);
    EXPECT_TRUE(client.send(Request{Method::Head, server.url("/file"), {}, std::nullopt, {}})->body.empty());
    EXPECT_EQ(client.send(get(server.url("/file")))->body, "abc");

    std::string nested;
    const auto outer = client.send_streaming(get(server.url("/outer")), [&](std::string_view) {
        if (nested.empty()) nested = client.send(get(server.url("/inner"))).value().body;
        return true;
    });
    ASSERT_TRUE(outer.has_value());
    EXPECT_EQ(nested, "inner");
    EXPECT_EQ(client.send(get(server.url("/file")))->body, "abc");

    // User information in the URL, then a form: neither its login nor its parts go further.
    const std::string with_user = "http://user:pw@" + server.url("/file").substr(std::string_view("http://").size());
    EXPECT_EQ(client.send(get(with_user))->body, "abc");
    Request form{Method::Post, server.url("/up"), {}, std::nullopt, {}};
    form.multipart.push_back({"file", "PART", std::nullopt, std::string("p.kpar"), std::string("application/zip")});
    EXPECT_EQ(client.send(form)->status, 201);
    EXPECT_EQ(client.send(get(server.url("/file")))->body, "abc");

    const auto log = server.requests();
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log[1].method, "HEAD");
    EXPECT_EQ(log[2].method, "GET");
    EXPECT_EQ(log[2].body, "");
    EXPECT_EQ(log[2].header("X-Once"), "");
    EXPECT_FALSE(log[2].has_header("Authorization"));
    EXPECT_EQ(log[4].path, "/inner");
    EXPECT_TRUE(log[6].header("Authorization").starts_with("Basic ")) << "the login in the URL is sent";
    EXPECT_EQ(log[7].method, "POST");
    for (const std::size_t plain : {std::size_t{5}, std::size_t{8}}) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(log[plain].method, "GET");
        EXPECT_EQ(log[plain].body, "");
        EXPECT_FALSE(log[plain].has_header("Authorization"));
        EXPECT_FALSE(log[plain].has_header("Content-Type"));
    }
}

// A request that changes the server goes on a connection of its own and is sent once, even where
// the kept connection of an earlier GET would have had libcurl send it again after a reset; its
// failure says the server may have received it. A GET carries no such note.
TEST(HttpClient, AWriteIsSentOnceAndItsBrokenConnectionIsAFailure) {
    Request multipart{Method::Post, "", {}, std::nullopt, {}};
    multipart.multipart.push_back({"file", "", std::nullopt, std::string("p.kpar"), std::string("application/zip"),
                                   std::make_shared<const std::string>(std::string(70'000, 'k'))});
    const struct {
        const char* what;
        Request request;
        bool note;
    } cases[] = {
        {"POST", Request{Method::Post, "", {}, std::string("{\"a\":1}"), {}}, true},
        {"multipart POST", multipart, true},
        {"PUT", Request{Method::Put, "", {}, std::string("put"), {}}, true},
        {"DELETE", Request{Method::Delete, "", {}, std::nullopt, {}}, true},
        {"GET", get(""), false},
    };
    constexpr std::string_view note = "the server may have received it";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string method = std::string(c.what).substr(std::string(c.what).rfind(' ') + 1);
        HttpFixture server(
            {{.path = "/warm", .body = "kept"}, {.path = "/write", .method = method, .reset_after_body = true}});
        const Client client = build_http_client().value();
        ASSERT_EQ(client.send(get(server.url("/warm")))->body, "kept");
        Request request = c.request;
        request.url = server.url("/write");
        const auto sent = client.send(request);
        ASSERT_FALSE(sent.has_value());
        EXPECT_EQ(sent.error().kind(), HttpError::Kind::Request);
        EXPECT_EQ(sent.error().message(), "error sending request for url (" + server.url("/write") + ")");
        EXPECT_EQ(format_error_chain(sent.error()).find(note) != std::string::npos, c.note)
            << format_error_chain(sent.error());
        const auto log = server.requests();
        const auto writes = std::ranges::count(log, std::string("/write"), &HttpFixture::LoggedRequest::path);
        if (c.note) {
            EXPECT_EQ(writes, 1);
        }
        if (c.request.body) {
            EXPECT_EQ(log.back().body, *c.request.body);
        }
    }
}

} // namespace
} // namespace platform::http
