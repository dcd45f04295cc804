/*
 * Runs a resolved project through its kinds, which are a local directory or archive, a remote
 * source, an index entry, cached forms of the latter two and a dangling local copy, and checks
 * that they read alike. The same small project is offered as a directory, an archive, a loopback
 * server and a git repository, so the answers can be compared across kinds. The server's request
 * log shows when a kind goes to the network and when it answers from what it holds. Failures are
 * compared with those of the underlying project read directly, leaving the variant name in the
 * debug form as the difference.
 */
#include "core/resolve/resolved_project.hpp"

#include "resolve_test_support.hpp"

#include "core/model/project_checksum.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace bundra::resolve {
namespace {

using namespace resolve_test;
using project::LocalKparProject;
using project::LocalProject;
using project::LocalSrcProject;
using project::Source;
using project::StoredChecksum;

// Adds builders for the kinds of project to the served fixture. They rely on the files and the
// archive digest that `SetUp` produces, so they may be called only from a test body.
class ResolvedProjectTest : public ServedProjectTest {
protected:
    // Computed from the files in `project_dir` at the time of the call, so a test that changes
    // them also changes this value. The first `value()` unwraps the result, the second the
    // optional checksum inside it.
    std::string canonical() const {
        return model::local_src_checksum_hex(model::LocalSrcProject{project_dir}).value().value();
    }
    ResolvedProject file_project() const {
        return ResolvedProject(
            ResolvedProject::FileProject{LocalProject(LocalProject::LocalSrc{LocalSrcProject::at(project_dir)})});
    }
    // Takes the HTTP form, source tree or archive, and gives it a runtime of its own, so projects
    // made here do not share one.
    static RemoteResolvedProject http(HttpProject project) {
        return RemoteResolvedProject(std::move(project), project::make_runtime());
    }
    static RemoteResolvedProject git(const std::string& url) {
        return RemoteResolvedProject(project::git_project_new(url).value());
    }
    // The served project as one version of an index at `root` (laid out as the file server lays
    // it out), its entry saying `version` and `usage`.
    project::BlockingProjectReader<index::IndexEntryProject>
    index_entry(const std::string& root, std::string_view files = "p/", std::string_view version = "1.0.0",
                std::vector<model::InterchangeProjectUsageRaw> usage = {}) const {
        using platform::url::Url;
        // Size and digest describe the real archive, so a download from the served root agrees
        // with the entry.
        const auto size = static_cast<std::uint64_t>(read_file(kpar_path).size());
        index::CheckedVersionEntry entry{platform::semver::Version::parse(version).value(), std::move(usage), size,
                                         kpar_digest, index::VersionStatus::Available};
        const std::string base = root + std::string(files);
        auto project = index::IndexEntryProject::create(
            Url::parse(root + "project.kpar").value(), Url::parse(base + ".project.json").value(),
            Url::parse(base + ".meta.json").value(), std::move(entry), loopback_fetcher());
        return {std::move(project).value(), project::make_runtime()};
    }
    // A copy of the project installed elsewhere, as an environment holds it.
    std::string installed_copy(std::string_view info = info_json) const {
        // The directory name is fixed, so a second call within a test writes to the same copy, and
        // projects made from it earlier see the new contents.
        const std::string dir = platform::fs::join(work.path(), "env-copy");
        write_project(dir);
        // Has to follow `write_project`, which lays down a complete project first; this then
        // replaces its information file with the given text.
        write_file(dir, ".project.json", info);
        return dir;
    }
};

TEST_F(ResolvedProjectTest, EveryKindReadsItsProjectAndAnswersItsStoredChecksum) {
    struct Case {
        std::string name;
        ResolvedProject project;
        StoredChecksum stored;
    };
    const std::string repo = git_repository();
    // The expected stored checksum depends on the form the project is held in: archives and index
    // entries answer with the archive's digest, source trees and installed copies with the
    // canonical project checksum. A cached index entry therefore answers with the project checksum
    // of its copy, not with the digest the index records.
    std::vector<Case> cases;
    cases.push_back({"directory", file_project(), StoredChecksum::project(canonical())});
    cases.push_back({"local archive",
                     ResolvedProject(ResolvedProject::FileProject{
                         LocalProject(LocalProject::LocalKpar{LocalKparProject(kpar_path)})}),
                     StoredChecksum::kpar(kpar_digest)});
    cases.push_back(
        {"git", ResolvedProject(ResolvedProject::RemoteProject{git(repo)}), StoredChecksum::project(canonical())});
    cases.push_back({"source tree",
                     ResolvedProject(ResolvedProject::RemoteProject{http(HttpProject(remote_src_at(src_url())))}),
                     StoredChecksum::project(canonical())});
    cases.push_back({"index", ResolvedProject(ResolvedProject::IndexProject{index_entry(server->url("/"))}),
                     StoredChecksum::kpar(kpar_digest)});
    cases.push_back({"remote archive",
                     ResolvedProject(ResolvedProject::RemoteProject{http(HttpProject(remote_kpar_at(kpar_url())))}),
                     StoredChecksum::kpar(kpar_digest)});
    // The origin cannot be reached and is never asked.
    cases.push_back({"cached",
                     ResolvedProject(ResolvedProject::CachedRemoteProject{
                         LocalSrcProject::at(installed_copy()), http(HttpProject(remote_src_at(unreachable_base)))}),
                     StoredChecksum::project(canonical())});
    cases.push_back({"cached index",
                     ResolvedProject(ResolvedProject::CachedIndexProject{LocalSrcProject::at(installed_copy()),
                                                                         index_entry(std::string(unreachable_root))}),
                     StoredChecksum::project(canonical())});
    cases.push_back({"dangling",
                     ResolvedProject(ResolvedProject::DanglingLocalProject{LocalSrcProject::at(installed_copy())}),
                     StoredChecksum::project(canonical())});

    for (const auto& [name, project, stored] : cases) {
        // Names the kind in any failure message below, since the assertions are the same for all
        // of them.
        SCOPED_TRACE(name);
        auto files = project.read_project();
        ASSERT_TRUE(files.has_value()) << files.error().message();
        EXPECT_EQ(files->first->name, "demo");
        EXPECT_TRUE(files->second.has_value());
        // The single reads must agree with the combined read, whether a kind gets them from one
        // step or from separate ones.
        EXPECT_EQ(project.read_info().value(), files->first);
        EXPECT_EQ(project.read_meta().value(), files->second);
        EXPECT_EQ(project.read_version().value(), "1.0.0");
        EXPECT_EQ(project.read_usages().value(), std::vector<model::InterchangeProjectUsageRaw>{});
        auto source = project.read_source("src/a.sysml");
        ASSERT_TRUE(source.has_value()) << source.error().message();
        EXPECT_EQ(read_all(std::move(*source)), source_text);
        // The stored checksum varies with the kind, but the canonical one on the next line has to
        // be equal for all of them, archives included.
        EXPECT_EQ(project.stored_checksum_hex().value(), stored);
        EXPECT_EQ(project.checksum_canonical_hex().value(), canonical());
    }
}

TEST_F(ResolvedProjectTest, LockSourcesComeFromWhereTheProjectWasFound) {
    const std::string repo = git_repository();
    const ResolvedProject local = file_project();
    // The second field of the context is the directory that local paths are written against:
    // `srv/p` seen from `srv` gives `p`.
    EXPECT_EQ(local.lock_sources(project::LockContext{std::nullopt, served}).value(),
              (std::vector<Source>{Source{Source::LocalSrc{"p", canonical()}}}));

    // Listing a repository's sources needs no clone.
    const ResolvedProject git_project(ResolvedProject::RemoteProject{git(repo)});
    EXPECT_EQ(git_project.lock_sources({}).value(), (std::vector<Source>{Source{Source::RemoteGit{repo}}}));
    // Steps through both variants to the git project itself, because its checkout path is needed
    // to see that no clone has been made there.
    const auto& held = std::get<RemoteResolvedProject::Git>(
        std::get<ResolvedProject::RemoteProject>(git_project.kind()).project.kind());
    EXPECT_FALSE(std::filesystem::exists(platform::fs::join(held.project.project().project_path, ".git")));

    // A cached kind records its origin, never the installed copy, whatever that copy says.
    const std::string copy = installed_copy(R"({"name":"demo","publisher":"acme","version":"9.9.9","usage":[]})");
    const ResolvedProject cached(
        ResolvedProject::CachedRemoteProject{LocalSrcProject::at(copy), http(HttpProject(remote_src_at(src_url())))});
    EXPECT_EQ(cached.read_version().value(), "9.9.9");
    // Must stand before the listing of sources, which does contact the origin to get the checksum.
    // Up to here only the installed copy has been read.
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(cached.lock_sources(project::LockContext{std::nullopt, work.path()}).value(),
              (std::vector<Source>{Source{Source::RemoteSrc{src_url(), canonical()}}}));

    // An index entry's source is what the index says; nothing is asked of it.
    const ResolvedProject cached_index(
        ResolvedProject::CachedIndexProject{LocalSrcProject::at(copy), index_entry(std::string(unreachable_root))});
    const auto size = static_cast<std::uint64_t>(read_file(kpar_path).size());
    // The origin is unreachable, so the address, size and digest can only have come from the entry
    // itself.
    EXPECT_EQ(cached_index.lock_sources({}).value(),
              (std::vector<Source>{
                  Source{Source::IndexKpar{std::string(unreachable_root) + "project.kpar", size, kpar_digest}}}));
}

// A failing origin does not stop the listing: it is reported under the cached kind, as the
// origin's own failure. The origin answers 404, so both failures print the same every time (a
// refused connection's text carries curl's elapsed time).
TEST_F(ResolvedProjectTest, ACachedKindReportsAFailingOriginUnderItsOwnVariant) {
    const std::string missing = server->url("/none/");
    const ResolvedProject cached(ResolvedProject::CachedRemoteProject{LocalSrcProject::at(installed_copy()),
                                                                      http(HttpProject(remote_src_at(missing)))});
    // The installed copy is intact, so the failure can come only from the origin that the listing
    // asks.
    auto sources = cached.lock_sources({});
    ASSERT_FALSE(sources.has_value());
    // The same request made without the cached wrapper, as the reference for message and chain.
    const auto origin = http(HttpProject(remote_src_at(missing))).lock_sources({}).error();
    EXPECT_EQ(sources.error().message(), origin.message());
    EXPECT_EQ(platform::format_error_chain(sources.error()), platform::format_error_chain(origin));
    EXPECT_TRUE(std::holds_alternative<ResolvedProjectError::CachedRemoteProject>(sources.error().variant()));
    // The wrapper's debug form is its variant name around the origin's own debug form. The check
    // after this one also fixes the layers further in.
    EXPECT_EQ(sources.error().debug(), "CachedRemoteProject(" + origin.debug() + ")");
    EXPECT_TRUE(sources.error().debug().starts_with("CachedRemoteProject(HTTPRead(SrcProject("))
        << sources.error().debug();
}

// Kinds that read both files in one step fail every single read on a broken `.meta.json`; the
// HTTP form fetches only `.project.json` for them.
TEST_F(ResolvedProjectTest, ABrokenMetadataFileFailsSingleReadsExceptOverHttp) {
    // Done before anything is read. The server hands out this same directory, so the HTTP project
    // further down meets the broken file as well.
    write_file(project_dir, ".meta.json", "{ broken");
    const auto expected = LocalSrcProject::at(project_dir).read_project().error().message();
    struct Case {
        std::string kind; // the variant the failure comes under
        ResolvedProject project;
    };
    std::vector<Case> failing;
    failing.push_back({"FileProject", file_project()});
    // Both cached kinds get an origin that cannot be reached, so the expected parse message proves
    // that the failure was raised by the local copy.
    failing.push_back({"CachedRemoteProject",
                       ResolvedProject(ResolvedProject::CachedRemoteProject{
                           LocalSrcProject::at(project_dir), http(HttpProject(remote_src_at(unreachable_base)))})});
    failing.push_back(
        {"CachedIndexProject", ResolvedProject(ResolvedProject::CachedIndexProject{
                                   LocalSrcProject::at(project_dir), index_entry(std::string(unreachable_root))})});
    failing.push_back({"DanglingLocalProject",
                       ResolvedProject(ResolvedProject::DanglingLocalProject{LocalSrcProject::at(project_dir)})});
    for (const auto& [kind, project] : failing) {
        SCOPED_TRACE(kind);
        // Even the name and the version, which do not depend on the metadata, fail here, and with
        // the same message as the combined read.
        for (const auto& failure : {project.read_info().error(), project.read_version().error(),
                                    project.read_usages().error(), project.read_meta().error()}) {
            EXPECT_EQ(failure.message(), expected);
            EXPECT_TRUE(failure.debug().starts_with(kind + "(")) << failure.debug();
        }
    }

    const ResolvedProject over_http(ResolvedProject::RemoteProject{http(HttpProject(remote_src_at(src_url())))});
    EXPECT_EQ(over_http.read_info().value()->name, "demo");
    EXPECT_EQ(over_http.read_version().value(), "1.0.0");
    EXPECT_EQ(over_http.read_usages().value(), std::vector<model::InterchangeProjectUsageRaw>{});
    // Three reads, three fetches of the same file: the information is not kept between them. The
    // check has to come before `read_meta`, which sends requests of its own.
    EXPECT_EQ(server->request_paths(), std::vector<std::string>(3, "/p/.project.json"));
    // Over HTTP the broken file matters only to the read that asks for it, and the error is the
    // one the bare source project gives.
    EXPECT_EQ(over_http.read_meta().error().message(), remote_src_at(src_url()).read_meta().error().message());
}

// What the index says of a version is answered without a request, even when the version's files
// cannot be fetched; reading the information needs them.
TEST_F(ResolvedProjectTest, AnIndexEntryAnswersFromTheIndexAlone) {
    // Differs from the served project, which lists no usages, so the answer below can be traced to
    // the index entry. The version 2.0.0-rc.1 serves the same purpose.
    const std::vector<model::InterchangeProjectUsageRaw> usage = {
        model::InterchangeProjectUsageRaw{model::InterchangeProjectUsageRaw::Resource{"urn:kernel:semantic", "1.0.0"}}};
    // Nothing is served under `missing/`, so both JSON files are out of reach, while the archive
    // address still points at a real file.
    const ResolvedProject project(
        ResolvedProject::IndexProject{index_entry(server->url("/"), "missing/", "2.0.0-rc.1", usage)});
    EXPECT_EQ(project.read_version().value(), "2.0.0-rc.1");
    EXPECT_EQ(project.read_usages().value(), usage);
    EXPECT_EQ(project.stored_checksum_hex().value(), StoredChecksum::kpar(kpar_digest));
    const auto size = static_cast<std::uint64_t>(read_file(kpar_path).size());
    EXPECT_EQ(project.lock_sources({}).value(),
              (std::vector<Source>{Source{Source::IndexKpar{server->url("/project.kpar"), size, kpar_digest}}}));
    // Placed before the first read that needs a file; the answers above must have left the request
    // log empty.
    EXPECT_TRUE(server->requests().empty());

    auto failure = project.read_info();
    ASSERT_FALSE(failure.has_value());
    // The same entry read without the blocking wrapper and the resolved project around it. Its
    // version and usages are left at their defaults, as the text of this failure does not depend
    // on them.
    const auto inner = index_entry(server->url("/"), "missing/").inner().read_info().error();
    EXPECT_EQ(failure.error().message(), inner.message());
    EXPECT_EQ(platform::format_error_chain(failure.error()), platform::format_error_chain(inner));
    EXPECT_TRUE(failure.error().debug().starts_with("IndexProject(")) << failure.error().debug();
    // Sources come out of the archive, which is served, so they can be read even though the
    // separate information file cannot.
    EXPECT_EQ(read_all(project.read_source("src/a.sysml").value()), source_text);
}

// Removes the repository after the first read. The later reads can then succeed only from the
// checkout that this first read made.
TEST_F(ResolvedProjectTest, AGitProjectIsClonedOnceForAllItsReads) {
    const std::string repo = git_repository();
    const ResolvedProject project(ResolvedProject::RemoteProject{git(repo)});
    // Triggers the clone and must come before the removal below.
    ASSERT_TRUE(project.read_info().has_value());
    std::filesystem::remove_all(repo.substr(std::string_view("file://").size()));
    auto meta = project.read_meta();
    ASSERT_TRUE(meta.has_value()) << meta.error().message();
    EXPECT_TRUE(meta->has_value());
    EXPECT_EQ(project.stored_checksum_hex().value(), StoredChecksum::project(canonical()));

    const std::string gone = "file://" + platform::fs::join(work.path(), "gone.git");
    const ResolvedProject missing(ResolvedProject::RemoteProject{git(gone)});
    // With no repository behind the address, creating the project still succeeds; the failure
    // appears at the first read, where the clone is attempted.
    auto failure = missing.read_project();
    ASSERT_FALSE(failure.has_value());
    const auto inner = project::git_project_new(gone).value().read_project().error();
    EXPECT_EQ(failure.error().message(), inner.message());
    EXPECT_TRUE(failure.error().debug().starts_with("RemoteProject(GitRead(")) << failure.error().debug();
}

TEST_F(ResolvedProjectTest, AFailedDownloadShowsTheDownloadErrorUnchanged) {
    const std::string missing = server->url("/none.kpar");
    // Kept in a variable, unlike in the helper, so that its owners can be counted.
    const auto runtime = project::make_runtime();
    const ResolvedProject project(
        ResolvedProject::RemoteProject{RemoteResolvedProject(HttpProject(remote_kpar_at(missing)), runtime)});
    const auto inner = remote_kpar_at(missing).read_info().error();
    // Counted once the project holds its share, so the number covers this variable and the
    // project.
    const long shares = runtime.use_count();
    // Three reads that want different things from the archive all stop at the same failed
    // download, so they must report the same error.
    auto failures = {project.read_version().error(), project.read_source("src/a.sysml").error(),
                     project.stored_checksum_hex().error()};
    // Reads that fail must not leave behind another owner of the runtime, which would keep it
    // alive after the project is gone.
    EXPECT_EQ(runtime.use_count(), shares);
    for (const auto& failure : failures) {
        EXPECT_EQ(failure.message(), inner.message());
        EXPECT_EQ(platform::format_error_chain(failure), platform::format_error_chain(inner));
        // The download error appears as a quoted string inside the layers' names, so its text is
        // escaped here in the same way before it is compared.
        EXPECT_EQ(failure.debug(),
                  "RemoteProject(HTTPRead(KparDownloaded(" + platform::text::debug_quote(inner.message()) + ")))");
    }
}

// The checksum a remote candidate is compared by (the local-cache match) reads the sources of its
// tree together: on a server that answers late it sees all three at once, and no request more.
TEST(ResolvedProjectTogether, ACandidatesChecksumReadsItsSourcesTogether) {
    // The checksum table names the three sources to be read. Its MD5 value `x` matches no real
    // digest, so a result taken from this table could not be the checksum of the files.
    const std::string meta = R"({"index":{},"created":"2024-01-01T00:00:00Z","checksum":{)"
                             R"("a.sysml":{"value":"x","algorithm":"MD5"},"b.sysml":{"value":"x","algorithm":"MD5"},)"
                             R"("c.sysml":{"value":"x","algorithm":"MD5"}}})";
    // The delay of 0.3 seconds keeps a request open long enough for the others to overlap with it.
    // Without it one source could be finished before the next is asked for, and the count of
    // requests in flight would depend on timing.
    std::vector<test_support::HttpFixture::Route> routes{
        {.path = "/p/.project.json", .body = std::string(info_json), .delay_seconds = 0.3},
        {.path = "/p/.meta.json", .body = meta, .delay_seconds = 0.3}};
    for (const char* name : {"a", "b", "c"})
        routes.push_back({.path = fmt::format("/p/{}.sysml", name), .body = name, .delay_seconds = 0.3});
    test_support::HttpFixture server(routes);
    const ResolvedProject candidate(ResolvedProject::RemoteProject{
        RemoteResolvedProject(HttpProject(remote_src_at(server.url("/p/"))), project::make_runtime())});
    const auto checksum = candidate.checksum_canonical_hex();
    // Five requests are the two JSON files and the three sources, each fetched once. Both counts
    // are checked before the comparison below, which sends further requests to the same server.
    EXPECT_EQ(server.requests().size(), 5u);
    // Three is the number of sources; reading them one after another would give 1.
    EXPECT_EQ(server.most_in_flight(), 3);
    // The bare source project, read afresh from the same server, supplies the reference value
    // through its stored checksum.
    EXPECT_EQ(checksum.value(), remote_src_at(server.url("/p/")).stored_checksum_hex().value()->hex);
}

} // namespace
} // namespace bundra::resolve
