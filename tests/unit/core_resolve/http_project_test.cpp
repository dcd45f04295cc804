/*
 * Exercises `HttpProject`, which holds either a source tree read file by file or an archive
 * downloaded whole, against a local HTTP server. The served tests compare contents, checksums,
 * lock entries and errors with values taken from the files on disk or from the held kind used
 * directly. The probe tests cover the asymmetry between the kinds: a source tree is ruled out when
 * its project files do not answer, whereas an archive that cannot be downloaded is kept. Where
 * request counts matter, they are read from the server's own record.
 */
#include "core/resolve/http_project.hpp"

#include "resolve_test_support.hpp"

#include "core/model/project_checksum.hpp"
#include "tests/support/http_fixture.hpp"

#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

namespace bundra::resolve {
namespace {

using namespace resolve_test;
using project::BlockingProjectReader;
using project::Source;
using project::StoredChecksum;
using Route = test_support::HttpFixture::Route;

using HttpReader = BlockingProjectReader<HttpProject>;

class HttpProjectTest : public ServedProjectTest {
protected:
    // Computed from the directory on disk without HTTP, so it is an independent reference for what
    // the remote readers report. The second `value()` unwraps an optional checksum inside the
    // successful result.
    std::string canonical() const {
        return model::local_src_checksum_hex(model::LocalSrcProject{project_dir}).value().value();
    }
};

TEST_F(HttpProjectTest, ASourceTreeIsReadFileByFileAndStoresItsCanonicalChecksum) {
    const HttpReader project(HttpProject(remote_src_at(src_url())), project::make_runtime());
    auto files = project.read_project();
    ASSERT_TRUE(files.has_value()) << files.error().message();
    EXPECT_EQ(files->first->name, "demo");
    EXPECT_EQ(project.read_version().value(), "1.0.0");
    EXPECT_EQ(project.read_usages().value(), std::vector<model::InterchangeProjectUsageRaw>{});
    EXPECT_EQ(read_all(project.read_source("src/a.sysml").value()), source_text);

    EXPECT_EQ(project.checksum_canonical_hex().value(), canonical());
    // For a source tree the stored checksum is the canonical one, and the lock entry records that
    // same value beside the URL.
    EXPECT_EQ(project.stored_checksum_hex().value(), StoredChecksum::project(canonical()));
    EXPECT_EQ(project.lock_sources({}).value(),
              (std::vector<Source>{Source{Source::RemoteSrc{src_url(), canonical()}}}));
}

TEST_F(HttpProjectTest, AnArchiveIsDownloadedOnceByTheProbeAndStoresTheArchiveDigest) {
    const HttpReader project(HttpProject(remote_kpar_at(kpar_url())), project::make_runtime());
    // The probe has to fetch the archive to judge it, and the reads that follow use that download.
    EXPECT_FALSE(probe_definitely_invalid(project));
    EXPECT_EQ(project.read_info().value()->name, "demo");
    EXPECT_TRUE(project.read_meta().value().has_value());
    EXPECT_EQ(read_all(project.read_source("src/a.sysml").value()), source_text);
    EXPECT_EQ(project.stored_checksum_hex().value(), StoredChecksum::kpar(kpar_digest));
    // Guards the checks around it: if the digest and the canonical checksum were equal, mixing
    // them up would go unnoticed.
    EXPECT_NE(kpar_digest, canonical());
    EXPECT_EQ(project.checksum_canonical_hex().value(), canonical());
    // The lock entry of an archive records its size in bytes and its digest, not the canonical
    // checksum.
    const auto size = static_cast<std::uint64_t>(read_file(kpar_path).size());
    EXPECT_EQ(project.lock_sources({}).value(),
              (std::vector<Source>{Source{Source::RemoteKpar{kpar_url(), size, kpar_digest}}}));
    // One request covers the probe, the reads, both checksums and the lock entry.
    EXPECT_EQ(server->request_paths(), std::vector<std::string>{"/project.kpar"});
}

// The text, the causes and the chain are the held kind's; only the debug form names the variant.
TEST_F(HttpProjectTest, FailuresPrintExactlyAsTheHeldKindsFailures) {
    // Overwrites the served file, so the request succeeds and the failure comes from parsing.
    write_file(project_dir, ".project.json", "{ not json");
    const HttpProject src(remote_src_at(src_url()));
    auto src_failure = src.read_info();
    ASSERT_FALSE(src_failure.has_value());
    // The held kind is asked the same question directly, and its error is the reference for the
    // text and the chain.
    const auto src_inner = remote_src_at(src_url()).read_info().error();
    EXPECT_EQ(src_failure.error().message(), src_inner.message());
    EXPECT_EQ(platform::format_error_chain(src_failure.error()), platform::format_error_chain(src_inner));
    EXPECT_TRUE(src_failure.error().debug().starts_with("SrcProject(")) << src_failure.error().debug();

    const std::string missing = server->url("/none.kpar");
    const HttpProject kpar(remote_kpar_at(missing));
    auto kpar_failure = kpar.read_project();
    ASSERT_FALSE(kpar_failure.has_value());
    const auto kpar_inner = remote_kpar_at(missing).read_project().error();
    EXPECT_EQ(kpar_failure.error().message(), kpar_inner.message());
    EXPECT_EQ(platform::format_error_chain(kpar_failure.error()), platform::format_error_chain(kpar_inner));
    // The debug form wraps the inner message, quoted, in the variant's name.
    EXPECT_EQ(kpar_failure.error().debug(),
              "KparDownloaded(" + platform::text::debug_quote(kpar_inner.message()) + ")");
    EXPECT_TRUE(std::holds_alternative<HttpProjectError::KparDownloaded>(kpar_failure.error().variant()));
}

TEST(HttpProjectProbe, ASourceTreeIsRuledOutUnlessBothProjectFilesAnswerWithSuccess) {
    struct Case {
        std::string name;
        std::vector<Route> routes;
        bool invalid;
    };
    // A path without a route does not answer with success, which is how the "no metadata" row
    // fails. One bad answer is enough: in "server error" the metadata is fine and the project is
    // still ruled out.
    const std::vector<Case> cases = {
        {"both files", {{"/p/.project.json", "GET", 200, {}, "{}"}, {"/p/.meta.json", "GET", 200, {}, "{}"}}, false},
        {"no metadata", {{"/p/.project.json", "GET", 200, {}, "{}"}}, true},
        {"server error", {{"/p/.project.json", "GET", 500}, {"/p/.meta.json", "GET", 200, {}, "{}"}}, true},
        // The probe asks with GET, so a server that refuses HEAD is still a project.
        {"HEAD refused",
         {{"/p/.project.json", "HEAD", 405},
          {"/p/.project.json", "GET", 200, {}, "{}"},
          {"/p/.meta.json", "HEAD", 405},
          {"/p/.meta.json", "GET", 200, {}, "{}"}},
         false},
    };
    for (const auto& c : cases) {
        test_support::HttpFixture server(c.routes);
        // The base URL ends in a slash, so the file names are appended to give `/p/.project.json`
        // and `/p/.meta.json`.
        const HttpReader project(HttpProject(remote_src_at(server.url("/p/"))), project::make_runtime());
        EXPECT_EQ(probe_definitely_invalid(project), c.invalid) << c.name;
    }
    // An unreachable host answers true without a word.
    auto logger = std::make_shared<platform::log::CaptureLogger>();
    // Captures down to the lowest level, so an empty list means that nothing was logged at all.
    platform::log::ScopedLoggerForTesting scope(logger, platform::log::LevelFilter::Trace);
    EXPECT_TRUE(HttpProject(remote_src_at(unreachable_base)).probe_definitely_invalid());
    EXPECT_TRUE(logger->entries().empty());
}

TEST(HttpProjectProbe, AnArchiveThatCannotBeDownloadedIsKeptAndLoggedOnce) {
    // With no routes, the download of `/a.kpar` is bound to fail.
    test_support::HttpFixture server({});
    auto logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scope(logger, platform::log::LevelFilter::Debug);
    const HttpProject project(remote_kpar_at(server.url("/a.kpar")));
    EXPECT_FALSE(project.probe_definitely_invalid());

    // Taken before the read below, so the single entry belongs to the probe.
    const auto entries = logger->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, platform::log::Level::Debug);
    EXPECT_EQ(entries[0].target, "bundra_core::project::remote_kpar_download");
    // The same failure is provoked again to obtain its chain, which the logged message must
    // repeat. Unlike a successful download, a failed one is not kept for later calls.
    auto failure = project.read_project();
    ASSERT_FALSE(failure.has_value());
    EXPECT_EQ(entries[0].message, "error downloading/reading a kpar: " + platform::format_error_chain(failure.error()));
    EXPECT_EQ(server.requests().size(), 2u); // the full read downloads again
}

} // namespace
} // namespace bundra::resolve
