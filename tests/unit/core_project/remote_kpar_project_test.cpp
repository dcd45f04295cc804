#include "core/project/client_fetcher.hpp"
#include "core/project/index_kpar_project.hpp"
#include "core/project/remote_kpar_project.hpp"

#include "scripted_fetcher.hpp"
#include "served_kpar_fixture.hpp"
#include "tests/support/http_fixture.hpp"

#include "platform/crypto/sha256.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace bundra::project {
namespace {

using namespace project_test;
using platform::http::HttpError;

class RemoteKparTest : public ServedKparTest {
protected:
    RemoteKparProject remote(std::shared_ptr<const RemoteFetcher> fetcher, std::optional<ExpectedArchive> expected,
                             std::string_view url = served_kpar_url) {
        return remote_kpar_project_from_url(url, std::move(fetcher), std::move(expected)).value();
    }
};

TEST_F(RemoteKparTest, DownloadsOnceAndAnswersFromTheArchive) {
    auto fetcher = std::make_shared<ScriptedFetcher>(std::vector<ScriptedResponse>{{200, kpar_chunks()}});
    auto project = remote(fetcher, std::nullopt);
    auto info = project.read_info();
    ASSERT_TRUE(info.has_value()) << info.error().message();
    EXPECT_EQ((*info)->name, "demo");
    auto sources = project.lock_sources({});
    ASSERT_TRUE(sources.has_value());
    EXPECT_EQ(*sources, (std::vector<Source>{
                            Source{Source::RemoteKpar{std::string(served_kpar_url), kpar_bytes.size(), kpar_digest}}}));
    auto source = project.read_source("src/a.sysml");
    ASSERT_TRUE(source.has_value()) << source.error().message();
    EXPECT_EQ(source->read_to_end().value(), source_text);
    EXPECT_EQ(project.stored_checksum_hex().value(), StoredChecksum::kpar(kpar_digest));
    EXPECT_EQ(fetcher->urls.size(), 1u);
}

TEST_F(RemoteKparTest, AFailedDownloadIsTriedAgain) {
    auto fetcher =
        std::make_shared<ScriptedFetcher>(std::vector<ScriptedResponse>{{500, {"oops"}}, {200, kpar_chunks()}});
    auto project = remote(fetcher, std::nullopt);
    EXPECT_FALSE(project.read_project().has_value());
    EXPECT_FALSE(project.probe_invalid()); // the probe never rejects; it downloads again
    EXPECT_TRUE(project.read_project().has_value());
    EXPECT_EQ(fetcher->urls.size(), 2u);
}

// Over a real server: a mismatching archive fails with the exact text at every read, and each
// read downloads again (a failure keeps nothing, not even a temporary directory); a matching one
// is fetched with one GET however often it is read.
TEST_F(RemoteKparTest, LoopbackMismatchesFailEveryTimeAndAMatchIsFetchedOnce) {
    const std::string served = platform::fs::join(work.path(), "served");
    write_file(served, "p/project.kpar", kpar_bytes);
    test_support::HttpFixture server({test_support::HttpFixture::files_route(served)});
    auto fetcher = std::make_shared<ClientFetcher>(platform::http::build_http_client().value());
    const std::string url = server.url("/p/project.kpar");
    const std::uint64_t size = kpar_bytes.size();
    const std::string other(64, 'a');
    const std::size_t baseline = tmp.leftovers();
    const auto gets = [&] { return std::ranges::count(server.request_paths(), "/p/project.kpar"); };

    const std::string too_short =
        fmt::format("kpar at `{}` has size {} bytes but the expected size was {} bytes", url, size, size + 1);
    const std::string wrong_digest =
        fmt::format("kpar at `{}` has sha256 `{}` but the expected digest was `{}`", url, kpar_digest, other);
    const auto remote_with = [&](std::uint64_t expected_size, std::string digest) {
        return remote(fetcher, ExpectedArchive{expected_size, std::move(digest)}, url);
    };
    const auto index_with = [&](std::uint64_t expected_size, std::string digest) {
        return index_kpar_project_from_url(url, fetcher, expected_size, std::move(digest)).value();
    };
    struct Case {
        const char* what;
        std::function<std::string()> read; // the failure's message
        std::string message;
    };
    const auto message_of = [](const auto& result) { return result ? "<success>" : result.error().message(); };
    const auto remote_size = remote_with(size + 1, kpar_digest);
    const auto remote_digest = remote_with(size, other);
    const auto index_size = index_with(size + 1, kpar_digest);
    const auto index_digest = index_with(size, other);
    const std::vector<Case> cases = {
        {"remote, size", [&] { return message_of(remote_size.stored_checksum_hex()); }, too_short},
        {"remote, digest", [&] { return message_of(remote_digest.read_source("src/a.sysml")); }, wrong_digest},
        {"index, size", [&] { return message_of(index_size.read_info()); }, too_short},
        {"index, digest", [&] { return message_of(index_digest.stored_checksum_hex()); }, wrong_digest},
    };
    for (const auto& c : cases) {
        const auto before = gets();
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(c.read(), c.message) << c.what;
            EXPECT_EQ(tmp.leftovers(), baseline) << c.what;
        }
        EXPECT_EQ(gets() - before, 2) << c.what;
    }

    const auto before = gets();
    {
        const auto matching = remote_with(size, kpar_digest);
        EXPECT_EQ(matching.read_info().value()->name, "demo");
        EXPECT_TRUE(matching.read_meta().value().has_value());
        EXPECT_TRUE(matching.read_project().has_value());
        // The download is one file; a member it lacks makes no directory to be extracted into.
        EXPECT_EQ(tmp.leftovers(), baseline + 1);
        EXPECT_FALSE(matching.read_source("README.md").has_value());
        EXPECT_EQ(tmp.leftovers(), baseline + 1);
        for (int read = 0; read < 2; ++read)
            EXPECT_EQ(matching.read_source("src/a.sysml").value().read_to_end().value(), source_text);
        EXPECT_EQ(matching.stored_checksum_hex().value(), StoredChecksum::kpar(kpar_digest));
        // The downloaded archive's file, and the directory its extracted member went to.
        EXPECT_EQ(tmp.leftovers(), baseline + 2);
    }
    EXPECT_EQ(gets() - before, 1);
    EXPECT_EQ(tmp.leftovers(), baseline);
}

TEST_F(RemoteKparTest, KnownValuesNeedNoDownloadForLockSources) {
    auto fetcher = std::make_shared<ScriptedFetcher>(std::vector<ScriptedResponse>{});
    auto project = remote(fetcher, ExpectedArchive{7, "ab"}, "HTTP://Example.COM:80/a/../x.kpar");
    EXPECT_EQ(project.lock_sources({}).value(),
              (std::vector<Source>{Source{Source::RemoteKpar{"http://example.com/x.kpar", 7, "ab"}}}));
    auto index = index_kpar_project_from_url("http://example.com/i.kpar", fetcher, 9, "cd").value();
    EXPECT_EQ(index.lock_sources({}).value(),
              (std::vector<Source>{Source{Source::IndexKpar{"http://example.com/i.kpar", 9, "cd"}}}));
    EXPECT_TRUE(fetcher->urls.empty());

    auto bad = remote_kpar_project_from_url("not a url", fetcher, std::nullopt);
    ASSERT_FALSE(bad.has_value());
    EXPECT_TRUE(bad.error().message().starts_with("failed to parse URL `not a url`: ")) << bad.error().message();
}

} // namespace
} // namespace bundra::project
