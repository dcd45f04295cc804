#include "core/project/client_fetcher.hpp"
#include "core/project/remote_src_project.hpp"
#include "core/project/source_reader.hpp"

#include "project_test_support.hpp"
#include "scripted_fetcher.hpp"

#include "core/model/project_checksum.hpp"
#include "tests/support/http_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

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

struct StringSink {
    std::string bytes;
    std::expected<void, platform::IoError> write_all(std::string_view b) {
        bytes.append(b);
        return {};
    }
};

std::string read_all(BodyReader reader) {
    StringSink sink;
    EXPECT_TRUE(copy_source(reader, sink).has_value());
    return sink.bytes;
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

// A refused project file is absent whatever its body: cut short or past the bound on bodies, it
// is dropped unread. The body of a success that passes the bound fails naming the bound.
TEST(RemoteSrcProject, TheStatusDecidesBeforeAProjectFileBodyIsRead) {
    constexpr std::size_t over_bound = 16 * 1024 * 1024 + 1;
    test_support::HttpFixture server({
        {.path = "/c/.project.json", .status = 404, .body = "not found, and more", .cut_after = 4},
        {.path = "/c/.meta.json", .status = 500, .body_size = over_bound},
        {.path = "/d/.project.json", .body_size = over_bound},
    });
    auto refused = project_at(server, "/c/").read_project();
    ASSERT_TRUE(refused.has_value()) << refused.error().message();
    EXPECT_FALSE(refused->first.has_value());
    EXPECT_FALSE(refused->second.has_value());

    auto large = project_at(server, "/d/").read_info();
    ASSERT_FALSE(large.has_value());
    EXPECT_EQ(large.error().message(),
              fmt::format("error making an HTTP request:\nHttpError {{\n    kind: Body,\n    url: \"{}\",\n    limit: "
                          "16777216,\n}}",
                          server.url("/d/.project.json")));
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

// The probe asks for both files with GET, as every request of the kind, and reads neither body:
// a server that refuses HEAD but serves the files is a project.
TEST(RemoteSrcProject, ProbeSendsBothGetRequestsAndAcceptsOnlyTwoSuccesses) {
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
    for (const Case c :
         {Case{"/ok/", false}, Case{"/nometa/", true}, Case{"/noinfo/", true}, Case{"/nohead/", false}}) {
        EXPECT_EQ(project_at(server, c.base).probe_invalid(), c.invalid) << c.base;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), seen + 2) << c.base; // the second file is asked for after a refusal too
        // Both are in flight together, so either may reach the server first.
        std::vector<std::string> paths;
        for (; seen < requests.size(); ++seen) {
            const auto& request = requests[seen];
            EXPECT_EQ(request.method, "GET") << c.base;
            EXPECT_EQ(request.header("Accept"), "application/vnd.github.raw, application/json, text/plain");
            paths.push_back(request.path);
        }
        std::ranges::sort(paths);
        EXPECT_EQ(paths, (std::vector<std::string>{fmt::format("{}.meta.json", c.base),
                                                   fmt::format("{}.project.json", c.base)}));
    }

    // A request that gets no answer at all rejects the base as well.
    const platform::http::HttpError reset(platform::http::HttpError::Kind::Request, "http://h/p/.project.json",
                                          "reset");
    auto fetcher = std::make_shared<ScriptedFetcher>(
        std::vector<ScriptedResponse>{{200, {}, std::nullopt, reset}, {200, {"ignored"}}});
    EXPECT_TRUE(RemoteSrcProject(platform::url::Url::parse("http://h/p/").value(), fetcher).probe_invalid());
    EXPECT_EQ(fetcher->methods, (std::vector<std::string>{"OPEN", "OPEN"}));
    EXPECT_EQ(fetcher->chunks_taken, 0u); // no body was read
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

// A source file is read as its body arrives: nothing is received before the first read, each
// read takes from one chunk at a time, and an empty chunk changes nothing.
TEST(RemoteSrcProject, SourcesAreReadChunkByChunk) {
    auto fetcher = std::make_shared<ScriptedFetcher>(
        std::vector<ScriptedResponse>{{200, {"abcde", "fgh"}}, {200, {"ab", "", "c"}}, {200, {}}});
    RemoteSrcProject project(platform::url::Url::parse("http://h/p/").value(), fetcher);
    auto reader = project.read_source("a.sysml").value();
    EXPECT_EQ(fetcher->chunks_taken, 0u);
    std::array<char, 4> buffer;
    std::vector<std::size_t> counts;
    for (;;) {
        const std::size_t count = reader.read(buffer).value();
        counts.push_back(count);
        if (count == 0) break;
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{4, 1, 3, 0}));
    EXPECT_EQ(reader.read(buffer).value(), 0u); // still at the end
    EXPECT_EQ(read_all(project.read_source("b.sysml").value()), "abc");
    EXPECT_EQ(read_all(project.read_source("empty.sysml").value()), "");
    EXPECT_EQ(fetcher->methods, (std::vector<std::string>{"OPEN", "OPEN", "OPEN"}));
}

// A transfer that breaks off mid-body fails the read that meets the break, and a checksum over
// that source reports it as a failed read of the file.
TEST(RemoteSrcProject, ABodyCutMidwayIsAReadFailure) {
    test_support::HttpFixture server({
        {.path = "/p/.project.json", .body = std::string(info_json)},
        {.path = "/p/.meta.json", .body = std::string(meta_json)},
        {.path = "/p/src/a.sysml", .body = "package A { part x; }\n", .cut_after = 10},
    });
    auto project = project_at(server, "/p/");
    auto reader = project.read_source("src/a.sysml").value();
    StringSink sink;
    const auto copied = copy_source(reader, sink);
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error().kind(), platform::ErrorKind::Other);
    EXPECT_NE(copied.error().to_string().find("error reading a body from connection"), std::string::npos)
        << copied.error().to_string();
    EXPECT_EQ(sink.bytes, "package A ");

    const auto checksum = project.stored_checksum_hex();
    ASSERT_FALSE(checksum.has_value());
    EXPECT_TRUE(checksum.error().message().starts_with("failed to read file\n  `src/a.sysml`:\n  error reading a body"))
        << checksum.error().message();
}

// `.project.json` and `.meta.json` are text in the charset their content type names; a charset
// that is not known here counts as UTF-8.
TEST(RemoteSrcProject, ProjectFilesAreDecodedByTheirCharset) {
    const std::string info = R"({"name":"café","publisher":"acme","version":"1.0.0","description":"déjà"})";
    const std::string info_text = "{\"name\":\"caf\u00e9\",\"publisher\":\"acme\",\"version\":\"1.0.0\"}";
    test_support::HttpFixture server({
        {.path = "/latin1/.project.json",
         .headers = {{"Content-Type", "application/json; charset=ISO-8859-1"}},
         .body = info_text,
         .body_encoding = "latin-1"},
        {.path = "/unknown/.project.json",
         .headers = {{"Content-Type", "application/json; charset=x-unheard-of"}},
         .body = info_text},
    });
    for (std::string_view base : {"/latin1/", "/unknown/"}) {
        const auto read = project_at(server, base).read_info();
        ASSERT_TRUE(read.has_value()) << base << ": " << read.error().message();
        ASSERT_TRUE(read->has_value()) << base;
        EXPECT_EQ((*read)->name, "caf\xC3\xA9") << base;
    }
}

} // namespace
} // namespace bundra::project
