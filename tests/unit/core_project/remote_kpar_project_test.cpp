#include "core/project/client_fetcher.hpp"
#include "core/project/index_kpar_project.hpp"
#include "core/project/remote_kpar_project.hpp"

#include "file_server.hpp"
#include "scripted_fetcher.hpp"
#include "served_kpar_fixture.hpp"

#include "platform/crypto/sha256.hpp"

#include <gtest/gtest.h>

namespace bundra::project {
namespace {

using namespace project_test;
using platform::http::HttpError;

constexpr std::string_view kpar_url = served_kpar_url;

class RemoteKparTest : public ServedKparTest {
protected:
    RemoteKparProject remote(std::shared_ptr<const RemoteFetcher> fetcher, std::optional<ExpectedArchive> expected,
                             std::string_view url = kpar_url) {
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
    EXPECT_EQ(*sources,
              (std::vector<Source>{Source{Source::RemoteKpar{std::string(kpar_url), kpar_bytes.size(), kpar_digest}}}));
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
