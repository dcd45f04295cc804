#include "core/index/fetch_json.hpp"
#include "core/index/index_discovery.hpp"

#include "core/project/client_fetcher.hpp"
#include "platform/error/error.hpp"
#include "tests/support/http_fixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bundra::index {
namespace {

using test_support::HttpFixture;

constexpr std::string_view kVersions =
    R"({"versions": [{"version": "1.0.0", "usage": [], "kpar_size": 3, "kpar_digest": "d"}]})";

project::ClientFetcher client_fetcher() { return project::ClientFetcher(platform::http::build_http_client().value()); }

TEST(FetchJson, OneGetPerFetchAnd404MeansAbsentOnlyWhenAllowed) {
    HttpFixture server({
        {.path = "/ok.json", .body = std::string(kVersions)},
        {.path = "/created.json", .status = 201, .body = std::string(kVersions)},
        {.path = "/error.json", .status = 500, .body = std::string(kVersions)},
        {.path = "/odd.json", .status = 599, .body = std::string(kVersions)},
        {.path = "/empty.json", .body = ""},
        {.path = "/page.json", .body = "<html></html>"},
        {.path = "/trailing.json", .body = "{\"versions\": []} {}"},
    });
    const auto sender = client_fetcher();
    struct Case {
        std::string path;
        FetchMode mode;
        std::optional<std::string> error; // else a value, or nothing when `absent`
        bool absent = false;
    };
    const auto url = [&](std::string_view path) { return server.url(path); };
    const Case cases[] = {
        {"/ok.json", FetchMode::RequirePresent, std::nullopt},
        {"/created.json", FetchMode::AllowAbsent, std::nullopt},
        {"/missing.json", FetchMode::AllowAbsent, std::nullopt, true},
        {"/missing.json", FetchMode::RequirePresent,
         "HTTP request to `" + url("/missing.json") + "` returned status 404 Not Found"},
        {"/error.json", FetchMode::AllowAbsent,
         "HTTP request to `" + url("/error.json") + "` returned status 500 Internal Server Error"},
        {"/odd.json", FetchMode::AllowAbsent,
         "HTTP request to `" + url("/odd.json") + "` returned status 599 <unknown status code>"},
        {"/empty.json", FetchMode::AllowAbsent,
         "failed to parse JSON from `" + url("/empty.json") + "`: EOF while parsing a value at line 1 column 0"},
        {"/page.json", FetchMode::RequirePresent,
         "failed to parse JSON from `" + url("/page.json") + "`: expected value at line 1 column 1"},
        {"/trailing.json", FetchMode::RequirePresent,
         "failed to parse JSON from `" + url("/trailing.json") + "`: trailing characters at line 1 column 18"},
    };
    for (const auto& c : cases) {
        auto fetched = fetch_json<VersionsJson>(sender, url(c.path), c.mode);
        if (c.error) {
            ASSERT_FALSE(fetched.has_value()) << c.path;
            EXPECT_EQ(fetched.error().message(), *c.error);
            continue;
        }
        ASSERT_TRUE(fetched.has_value()) << c.path << ": " << fetched.error().message();
        if (c.absent) {
            EXPECT_FALSE(fetched->has_value()) << c.path;
        } else {
            ASSERT_TRUE(fetched->has_value()) << c.path;
            EXPECT_EQ((*fetched)->versions.at(0).version, "1.0.0");
        }
    }

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("Accept"), "application/vnd.github.raw, application/json, text/plain");
    }
}

// The status decides before the body is read: the body of an absent or refused file is dropped
// unread, however it ends and however long it is. Only a body the answer needs can fail.
TEST(FetchJson, TheStatusDecidesBeforeAnyBodyIsRead) {
    constexpr std::size_t over_bound = 16 * 1024 * 1024 + 1;
    HttpFixture server({
        {.path = "/cut.json", .status = 404, .body = "not found, and more", .cut_after = 4},
        {.path = "/huge.json", .status = 404, .body_size = over_bound},
        {.path = "/refused.json", .status = 500, .body = "0123456789", .cut_after = 4},
        {.path = "/short.json", .body = std::string(kVersions), .cut_after = 10},
        {.path = "/large.json", .body_size = over_bound},
    });
    const auto sender = client_fetcher();
    const auto url = [&](std::string_view path) { return server.url(path); };
    for (const std::string_view path : {"/cut.json", "/huge.json"}) {
        auto absent = fetch_json<VersionsJson>(sender, url(path), FetchMode::AllowAbsent);
        ASSERT_TRUE(absent.has_value()) << path << ": " << absent.error().message();
        EXPECT_FALSE(absent->has_value()) << path;
    }
    const std::pair<std::string_view, std::string> failures[] = {
        {"/refused.json", "HTTP request to `" + url("/refused.json") + "` returned status 500 Internal Server Error"},
        {"/short.json", "failed to read HTTP response body from `" + url("/short.json") +
                            "`: error reading a body from connection for url (" + url("/short.json") + ")"},
        {"/large.json", "failed to read HTTP response body from `" + url("/large.json") +
                            "`: error reading a body from connection for url (" + url("/large.json") +
                            "): the body is larger than the limit of 16777216 bytes"},
    };
    for (const auto& [path, message] : failures) {
        auto failed = fetch_json<VersionsJson>(sender, url(path), FetchMode::AllowAbsent);
        ASSERT_FALSE(failed.has_value()) << path;
        EXPECT_EQ(failed.error().message(), message);
    }
}

TEST(FetchJson, ReadsEachKindOfIndexFile) {
    HttpFixture server({
        {.path = "/.project.json", .body = R"({"name": "lib", "version": "1.0.0", "usage": []})"},
        {.path = "/.meta.json", .body = R"({"index": {}, "created": "2024-01-01T00:00:00Z"})"},
        {.path = "/bundra-index-config.json", .body = R"({"api_root": "https://api.example/v1"})"},
    });
    const auto sender = client_fetcher();
    auto info =
        fetch_json<model::InterchangeProjectInfoRaw>(sender, server.url("/.project.json"), FetchMode::RequirePresent);
    ASSERT_TRUE(info.has_value()) << info.error().message();
    EXPECT_EQ((*info)->name, "lib");
    auto meta =
        fetch_json<model::InterchangeProjectMetadataRaw>(sender, server.url("/.meta.json"), FetchMode::RequirePresent);
    ASSERT_TRUE(meta.has_value()) << meta.error().message();
    EXPECT_EQ((*meta)->created, "2024-01-01T00:00:00Z");
    auto config = fetch_json<IndexConfigRaw>(sender, server.url("/bundra-index-config.json"), FetchMode::AllowAbsent);
    ASSERT_TRUE(config.has_value()) << config.error().message();
    EXPECT_EQ((*config)->api_root, "https://api.example/v1");
}

TEST(FetchJson, FailuresNameTheUrlAndKeepTheInnerErrorAsCause) {
    const std::string url = "http://127.0.0.1:1/versions.json";
    auto refused = fetch_json<VersionsJson>(client_fetcher(), url, FetchMode::AllowAbsent);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(std::holds_alternative<JsonFetchError::Request>(refused.error().variant()));
    ASSERT_NE(refused.error().source(), nullptr);
    EXPECT_EQ(refused.error().message(),
              "HTTP request to `" + url + "` failed: " + refused.error().source()->message());

    // The reader's message shows twice in a printed chain: in the message and as the cause.
    HttpFixture server(std::vector<HttpFixture::Route>{{.path = "/v.json", .body = "{\"versions\": 1}"}});
    auto parsed = fetch_json<VersionsJson>(client_fetcher(), server.url("/v.json"), FetchMode::AllowAbsent);
    ASSERT_FALSE(parsed.has_value());
    const std::string reason = "invalid type: integer `1`, expected a sequence at line 1 column 15";
    EXPECT_EQ(platform::format_error_chain(parsed.error()),
              "failed to parse JSON from `" + server.url("/v.json") + "`: " + reason + "  caused by: " + reason + "\n");
}

TEST(FetchJson, DiscoveryReadsItsDocumentThroughTheSameFetch) {
    HttpFixture server({
        {.path = "/a/bundra-index-config.json", .body = R"({"index_root": "http://127.0.0.1:{port}/files/"})"},
        {.path = "/b/bundra-index-config.json", .body = R"({"index_root": "x", "index_root": "y"})"},
    });
    const auto sender = client_fetcher();
    const auto location = [&](std::string_view path) { return parse_index_location(server.url(path)).value(); };

    auto found = discover_index_endpoints(sender, location("/a/"));
    ASSERT_TRUE(found.has_value()) << found.error().message();
    EXPECT_EQ(found->index_root.text(), server.url("/files/"));
    EXPECT_FALSE(found->api_root.has_value());

    auto missing = discover_index_endpoints(sender, location("/c/"));
    ASSERT_TRUE(missing.has_value()) << missing.error().message();
    EXPECT_EQ(missing->index_root, location("/c/"));

    auto required = discover_index_endpoints_no_auth(platform::http::build_http_client().value(), location("/c/"),
                                                     DiscoveryDocument::RequirePresent);
    ASSERT_FALSE(required.has_value());
    EXPECT_EQ(required.error().bad_status(), 404);

    auto twice = discover_index_endpoints(sender, location("/b/"));
    ASSERT_FALSE(twice.has_value());
    EXPECT_EQ(twice.error().message(), "failed to parse JSON from `" + server.url("/b/bundra-index-config.json") +
                                           "`: duplicate field `index_root` at line 1 column 33");
}

} // namespace
} // namespace bundra::index
