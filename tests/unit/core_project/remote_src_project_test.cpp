#include "core/project/client_fetcher.hpp"
#include "core/project/remote_src_project.hpp"
#include "core/project/source_reader.hpp"

#include "project_test_support.hpp"
#include "scripted_fetcher.hpp"

#include "core/model/project_checksum.hpp"
#include "tests/support/http_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace bundra::project {
namespace {

using namespace project_test;
using Route = test_support::HttpFixture::Route;

std::shared_ptr<const RemoteFetcher> loopback_fetcher() {
    return std::make_shared<ClientFetcher>(platform::http::build_http_client().value());
}

RemoteSrcProject project_at(const test_support::HttpFixture& server, std::string_view path,
                            std::optional<std::string> checksum = std::nullopt) {
    return RemoteSrcProject(platform::url::Url::parse(server.url(path)).value(), loopback_fetcher(),
                            std::move(checksum));
}

std::string read_all(SpooledBodyReader reader) {
    std::string bytes;
    struct Sink {
        std::string& out;
        std::expected<void, platform::IoError> write_all(std::string_view b) {
            out.append(b);
            return {};
        }
    } sink{bytes};
    EXPECT_TRUE(copy_source(reader, sink).has_value());
    return bytes;
}

TEST(RemoteSrcProject, ReadsFilesBelowTheBaseAndComputesTheSameChecksumAsADirectory) {
    test_support::HttpFixture server({
        {"/p/.project.json", "GET", 200, {}, std::string(info_json)},
        {"/p/.meta.json", "GET", 200, {}, std::string(meta_json)},
        {"/p/src/a.sysml", "GET", 200, {}, std::string(source_text)},
    });
    auto project = project_at(server, "/p/");
    auto files = project.read_project();
    ASSERT_TRUE(files.has_value()) << files.error().message();
    EXPECT_EQ(files->first->name, "demo");
    auto source = project.read_source("src/a.sysml");
    ASSERT_TRUE(source.has_value()) << source.error().message();
    EXPECT_EQ(read_all(std::move(*source)), source_text);

    platform::fs::TempDir dir = platform::fs::TempDir::create().value();
    write_project(dir.path());
    const auto local = model::local_src_checksum_hex(model::LocalSrcProject{dir.path()}).value().value();
    EXPECT_EQ(project.stored_checksum_hex().value(), StoredChecksum::project(local));
    EXPECT_EQ(project.lock_sources({}).value(),
              (std::vector<Source>{Source{Source::RemoteSrc{server.url("/p/"), local}}}));

    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].header("Accept"), "application/vnd.github.raw, application/json, text/plain");
    EXPECT_EQ(requests[2].header("Accept"), "application/vnd.github.raw, text/plain, application/octet-stream");
}

TEST(RemoteSrcProject, RefusedProjectFilesAreAbsentButRefusedSourcesFail) {
    test_support::HttpFixture server({
        {"/p/.project.json", "GET", 200, {}, std::string(info_json)},
        {"/q/.project.json", "GET", 500, {}, "boom"},
        {"/h/.project.json", "GET", 200, {}, "<html></html>"},
        {"/h/.meta.json", "GET", 200, {}, "<html></html>"},
    });
    auto half = project_at(server, "/p/");
    auto files = half.read_project();
    ASSERT_TRUE(files.has_value());
    EXPECT_TRUE(files->first.has_value());
    EXPECT_FALSE(files->second.has_value());
    EXPECT_EQ(half.lock_sources({}).error().message(), "project is missing `.project.json` and/or `.meta.json` files");
    EXPECT_EQ(half.stored_checksum_hex().error().message(),
              "project is missing `.project.json` and/or `.meta.json` files");
    EXPECT_TRUE(half.probe_invalid());

    EXPECT_FALSE(project_at(server, "/q/").read_info().value().has_value());

    auto html = project_at(server, "/h/").read_project();
    ASSERT_FALSE(html.has_value());
    EXPECT_TRUE(html.error().message().starts_with(
        fmt::format("HTTP request to\n  `{}`\n  returned malformed data: ", server.url("/h/.project.json"))))
        << html.error().message();

    auto missing = half.read_source("src/none.sysml");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(),
              fmt::format("HTTP request to `{}` returned unexpected status code 404 Not Found",
                          server.url("/p/src/none.sysml")));
}

TEST(RemoteSrcProject, AKnownChecksumIsRecordedWithoutRequests) {
    test_support::HttpFixture server({});
    auto project = project_at(server, "/a/b", "0123");
    EXPECT_EQ(project.lock_sources({}).value(),
              (std::vector<Source>{Source{Source::RemoteSrc{server.url("/a/b"), "0123"}}}));
    EXPECT_TRUE(server.requests().empty());
    // Without a trailing "/" files lie beside the last segment.
    (void)project.read_info();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/a/.project.json");
}

TEST(RemoteSrcProject, PathsLeavingTheBaseAreRefusedUnsent) {
    test_support::HttpFixture server({});
    auto project = project_at(server, "/base/dir/");
    for (std::string_view path : {"../x.sysml", "a/../../x.sysml", "%2e%2e/x.sysml", "..\\x.sysml", "/etc/passwd",
                                  "//evil.example/x", "http://evil.example/x", "file:///etc/passwd"}) {
        auto source = project.read_source(path);
        ASSERT_FALSE(source.has_value()) << path;
        EXPECT_EQ(source.error().message(), fmt::format("path `{}` resolves outside the project's base URL `{}`", path,
                                                        server.url("/base/dir/")));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(RemoteSrcProject, MessagesNeverShowTheBasePassword) {
    test_support::HttpFixture server({});
    const std::string base = fmt::format("http://user:s3cret@127.0.0.1:{}/base/", server.port());
    RemoteSrcProject project(platform::url::Url::parse(base).value(), loopback_fetcher(), std::nullopt);
    auto source = project.read_source("../x.sysml");
    ASSERT_FALSE(source.has_value());
    EXPECT_EQ(
        source.error().message(),
        fmt::format("path `../x.sysml` resolves outside the project's base URL `http://<redacted>@127.0.0.1:{}/base/`",
                    server.port()));
    EXPECT_TRUE(server.requests().empty());
}

TEST(RemoteSrcProject, ProbeSendsBothHeadRequestsAndAcceptsOnlyTwoSuccesses) {
    test_support::HttpFixture server({
        {"/ok/.project.json", "GET", 200, {}, std::string(info_json)},
        {"/ok/.meta.json", "GET", 200, {}, std::string(meta_json)},
        {"/nometa/.project.json", "GET", 200, {}, std::string(info_json)},
        {"/noinfo/.meta.json", "GET", 200, {}, std::string(meta_json)},
        {"/nohead/.project.json", "HEAD", 405},
        {"/nohead/.project.json", "GET", 200, {}, std::string(info_json)},
        {"/nohead/.meta.json", "HEAD", 405},
        {"/nohead/.meta.json", "GET", 200, {}, std::string(meta_json)},
    });
    struct Case {
        std::string_view base;
        bool invalid;
    };
    std::size_t seen = 0;
    for (const Case c : {Case{"/ok/", false}, Case{"/nometa/", true}, Case{"/noinfo/", true}, Case{"/nohead/", true}}) {
        EXPECT_EQ(project_at(server, c.base).probe_invalid(), c.invalid) << c.base;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), seen + 2) << c.base; // the second file is asked for after a refusal too
        for (const std::string_view file : {".project.json", ".meta.json"}) {
            const auto& request = requests[seen++];
            EXPECT_EQ(request.method, "HEAD") << c.base;
            EXPECT_EQ(request.path, fmt::format("{}{}", c.base, file));
            EXPECT_EQ(request.header("Accept"), "application/vnd.github.raw, application/json, text/plain");
        }
    }

    // A request that gets no answer at all rejects the base as well.
    const platform::http::HttpError reset(platform::http::HttpError::Kind::Request, "http://h/p/.project.json",
                                          "reset");
    auto fetcher = std::make_shared<ScriptedFetcher>(
        std::vector<ScriptedResponse>{{200, {}, std::nullopt, reset}, {200, {"ignored"}}});
    EXPECT_TRUE(RemoteSrcProject(platform::url::Url::parse("http://h/p/").value(), fetcher).probe_invalid());
    EXPECT_EQ(fetcher->methods, (std::vector<std::string>{"HEAD", "HEAD"}));
}

TEST(RemoteSrcProject, ABrokenBodySurfacesFromTheReaderOnce) {
    ScriptedResponse broken{200,
                            {"partial"},
                            std::nullopt,
                            platform::http::HttpError(platform::http::HttpError::Kind::Body, "http://h/p/a", "reset")};
    auto fetcher = std::make_shared<ScriptedFetcher>(std::vector<ScriptedResponse>{broken});
    RemoteSrcProject project(platform::url::Url::parse("http://h/p/").value(), fetcher);
    auto reader = project.read_source("a");
    ASSERT_TRUE(reader.has_value());
    std::array<char, 64> buffer;
    EXPECT_EQ(reader->read(buffer).value(), 7u);
    auto failed = reader->read(buffer);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(reader->read(buffer).value(), 0u);
}

} // namespace
} // namespace bundra::project
