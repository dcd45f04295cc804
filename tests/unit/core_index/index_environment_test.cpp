/*
 * Runs an index environment against a local HTTP fixture and checks three things: the answers it
 * gives, the requests the server saw and the log records written. The fixture class serves a
 * temporary directory, so a test writes a listing, builds an environment and asks for versions or
 * projects, while the later standalone tests hand the server fixed routes. Request paths show what
 * was kept: discovery and a good listing are asked for once per environment, a 404 or a failure
 * again at the next question. The last tests cover listings read ahead, where the environment
 * holds answer and records back until the question's turn. Recorded requests and records
 * accumulate through a test, so many checks compare counts taken before and after a step.
 */
#include "core/index/index_environment.hpp"
#include "core/index/reading_ahead.hpp"
#include "tests/support/release_files.hpp"

#include "core/auth/auth_policy.hpp"
#include "core/project/auth_fetcher.hpp"
#include "core/project/client_fetcher.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/interrupt/interrupt_flag.hpp"
#include "platform/log/capture_logger.hpp"
#include "platform/semver/version.hpp"
#include "tests/support/http_fixture.hpp"
#include "tests/unit/core_project/project_test_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace bundra::index {
namespace {

using platform::log::CaptureLogger;
using project_test::read_file;
using project_test::write_file;
using test_support::HttpFixture;

// `CapturedLog::records` compares a record's target with this text exactly, so what the HTTP
// sender logs under another target does not reach the expected lists.
constexpr std::string_view kLogTarget = "bundra_core::env::index";
const std::string kIri = "pkg:bundra/acme/lib";
// The prefix and 64 hex digits give a digest the listing parser accepts; with `md5:1` in its place
// the whole listing is refused, as a later test shows. Tests that only list versions or build URLs
// need the shape, not a digest of real bytes.
const std::string kDigest = "sha256:00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// One `versions.json` entry as text. The doubled braces are `fmt` escapes for literal ones, and
// the defaults describe an available version, so a test spells out only the field it is about.
std::string entry_json(std::string_view version, std::string_view status = "available", std::uint64_t size = 10,
                       std::string_view digest = kDigest) {
    return fmt::format(R"({{"version": "{}", "usage": [], "kpar_size": {}, "kpar_digest": "{}", "status": "{}"}})",
                       version, size, digest, status);
}

// Keeps the entries in the order given. The environment refuses a listing that is not in
// descending semver precedence, so callers must put the highest version first unless that refusal
// is what they test.
std::string versions_json(std::initializer_list<std::string> entries) {
    return fmt::format(R"({{"versions": [{}]}})", fmt::join(entries, ", "));
}

// Each call builds its own HTTP client, so two environments made through separate calls share no
// sender.
std::shared_ptr<const project::RemoteFetcher> client_sender() {
    return std::make_shared<project::ClientFetcher>(platform::http::build_http_client().value());
}

// The Debug records of the environment; every other record is left out.
struct CapturedLog {
    // Must stay declared before `scope`, whose initializer uses it. Members are destroyed in
    // reverse order, so the scope also ends before this pointer is released.
    std::shared_ptr<CaptureLogger> logger = std::make_shared<CaptureLogger>();
    platform::log::ScopedLoggerForTesting scope{logger, platform::log::LevelFilter::Debug};

    // Starts from the first captured record at each call and clears nothing, so a test that wants
    // the records of one step has to compare sizes before and after it.
    std::vector<std::string> records() const {
        std::vector<std::string> out;
        for (const auto& entry : logger->entries()) {
            if (entry.target == kLogTarget) {
                // The Debug filter lets more severe records through as well, so this catches a
                // record of the environment whose level was raised, even in tests that look only
                // at the text.
                EXPECT_EQ(entry.level, platform::log::Level::Debug) << entry.message;
                out.push_back(entry.message);
            }
        }
        return out;
    }
};

// An index served from a directory, without a discovery document.
class IndexEnvTest : public ::testing::Test {
protected:
    // The declaration order matters: `server` takes the path of `root`, and on destruction the
    // server goes before the directory it reads from.
    platform::fs::TempDir root = platform::fs::TempDir::create().value();
    HttpFixture server{{HttpFixture::files_route(root.path())}};
    CapturedLog log;

    // A new environment at each call, with nothing kept from an earlier one. Tests about what is
    // kept must therefore hold on to a single value.
    IndexEnvironment environment() const {
        return IndexEnvironment(parse_index_location(server.url("/")).value(), client_sender());
    }
    // `relative` is also the URL path below the server root. A file written after requests have
    // been made is still found by the next one, which the 404 test depends on.
    void serve(const std::string& relative, std::string_view bytes) const { write_file(root.path(), relative, bytes); }
    std::string versions_url(std::string_view project = "acme/lib") const {
        return server.url(fmt::format("/{}/versions.json", project));
    }
};

TEST_F(IndexEnvTest, OnlyAvailableVersionsAreOfferedFromOneFetchAndAYankedOneIsServedByName) {
    // The four entries descend in semver precedence, the pre-release `1.0.0-rc.1` standing above
    // `0.5.0`. It is available and so is offered like a full release; only the status decides what
    // is skipped.
    serve("acme/lib/versions.json", versions_json({entry_json("2.0.0"), entry_json("1.5.0", "yanked"),
                                                   entry_json("1.0.0-rc.1"), entry_json("0.5.0", "removed")}));
    const IndexEnvironment env = environment();

    auto versions = index_env_versions(env, kIri);
    ASSERT_TRUE(versions.has_value()) << versions.error().message();
    EXPECT_EQ(*versions, (std::vector<std::string>{"2.0.0", "1.0.0-rc.1"}));
    // Compared before the lookups by name, so these two records come from the enumeration alone,
    // one for each retired entry and in listing order.
    EXPECT_EQ(log.records(),
              (std::vector<std::string>{
                  "skipping retired version `1.5.0` of `pkg:bundra/acme/lib` (status: Yanked) during candidate "
                  "enumeration",
                  "skipping retired version `0.5.0` of `pkg:bundra/acme/lib` (status: Removed) during candidate "
                  "enumeration"}));

    // Every listed version, and the yanked one asked for by name, is a project of its own entry.
    for (const std::string version : {"2.0.0", "1.0.0-rc.1", "1.5.0"}) {
        auto project = index_env_get_project(env, kIri, version);
        ASSERT_TRUE(project.has_value()) << version << ": " << project.error().message();
        EXPECT_EQ(project->read_version().value(), version);
        const std::string dir = server.url("/acme/lib/" + version + "/");
        EXPECT_EQ(project->archive().url(), dir + "project.kpar");
        EXPECT_EQ(project->info_url().href(), dir + ".project.json");
        EXPECT_EQ(project->meta_url().href(), dir + ".meta.json");
    }
    EXPECT_EQ(index_env_get_project(env, kIri, "1.5.0")->entry().status, VersionStatus::Yanked);

    // The kept array is the one handed out, and nothing more was asked of the index: one
    // discovery and one `versions.json` for all of it.
    EXPECT_EQ(env.fetch_versions_json(kIri).value().value(), env.fetch_versions_json(kIri).value().value());
    EXPECT_EQ(index_env_versions(env, kIri).value(), *versions);
    // The directory holds no `bundra-index-config.json`, yet it is asked for first. A missing
    // discovery document is not a failure: the index then serves its files from its own root.
    EXPECT_EQ(server.request_paths(), (std::vector<std::string>{"/bundra-index-config.json", "/acme/lib/versions.json"}));

    // Another environment value keeps its own.
    EXPECT_EQ(index_env_versions(environment(), kIri).value(), *versions);
    // Two requests from the first environment plus a discovery and a listing by the second one.
    EXPECT_EQ(server.request_paths().size(), 4u);
}

// The one pass over a listing makes the projects that asking for each listed version by name
// makes, in the listing's order, with the same records and one request for the listing.
TEST_F(IndexEnvTest, AvailableProjectsAreMadeInOnePassAsTheyAreByName) {
    std::vector<std::string> entries;
    std::vector<std::string> listed;
    // Minors run from 40 down to 0 to keep the listing descending. Those with remainder 3 modulo 7
    // are retired: 38, 31, 24, 17, 10 and 3. The odd ones are yanked and the even ones removed,
    // which leaves 35 of the 41 entries listed.
    for (int minor = 40; minor >= 0; --minor) {
        const std::string version = fmt::format("1.{}.0", minor);
        const bool retired = minor % 7 == 3;
        entries.push_back(entry_json(version, retired ? (minor % 2 ? "yanked" : "removed") : "available"));
        if (!retired) listed.push_back(version);
    }
    // Formatted here because `versions_json` takes an initializer list, which cannot be made from
    // a vector filled at run time.
    serve("acme/lib/versions.json", fmt::format(R"({{"versions": [{}]}})", fmt::join(entries, ", ")));
    const IndexEnvironment env = environment();

    auto made = index_env_available_projects(env, kIri);
    ASSERT_TRUE(made.has_value()) << made.error().message();
    // Copied before the first `next()`. The later check against the six retired entries therefore
    // shows that the records are written when the pass is made, not as its projects are taken.
    const std::vector<std::string> records = log.records();
    // Some taken after being started ahead, in a window that moves over them more than once.
    std::vector<AvailableProjects::Item> projects_taken;
    // `start_ahead(3)` runs after steps 1, 6, 11 and so on up to 31. The first two items are taken
    // before anything was started, so both ways of reaching `next()` are covered and must give the
    // same projects.
    for (std::size_t step = 0; auto item = made->next(); ++step) {
        projects_taken.push_back(std::move(*item));
        if (step % 5 == 1) made->start_ahead(3);
    }
    const auto* projects = &projects_taken;
    EXPECT_EQ(index_env_versions(env, kIri).value(), listed);
    // Six records from making the pass and six more from `index_env_versions` just above. Taking
    // the projects or starting them ahead must add none.
    EXPECT_EQ(log.records().size(), 2 * records.size());
    EXPECT_EQ(records.size(), entries.size() - listed.size());
    ASSERT_EQ(projects->size(), listed.size());
    for (std::size_t at = 0; at < listed.size(); ++at) {
        const auto& project = (*projects)[at];
        ASSERT_TRUE(project.has_value()) << project.error().message();
        const auto by_name = index_env_get_project(env, kIri, listed[at]).value();
        EXPECT_EQ(project->read_version().value(), listed[at]);
        // Compares addresses, not contents: both projects must refer to the same entry of the kept
        // listing. A project that held its own copy would fail here even with equal fields.
        EXPECT_EQ(&project->entry(), &by_name.entry());
        EXPECT_EQ(project->archive().url(), by_name.archive().url());
        EXPECT_EQ(project->info_url().href(), by_name.info_url().href());
        EXPECT_EQ(project->meta_url().href(), by_name.meta_url().href());
    }
    EXPECT_EQ(server.request_paths(), (std::vector<std::string>{"/bundra-index-config.json", "/acme/lib/versions.json"}));

    // Nothing listed, or nothing available: no project, as no version.
    EXPECT_TRUE(index_env_available_projects(env, "pkg:bundra/acme/none").value().empty());
    // A pass with no projects ends at its first `next()`; it does not report an error.
    EXPECT_FALSE(index_env_available_projects(env, "pkg:bundra/acme/none").value().next().has_value());
}

// Ctrl-C stops the pass over a listing already in hand.
TEST_F(IndexEnvTest, AnInterruptStopsThePassOverAListing) {
    std::vector<std::string> entries;
    for (int patch = 2000; patch >= 0; --patch)
        entries.push_back(entry_json(fmt::format("1.0.{}", patch)));
    serve("acme/lib/versions.json", fmt::format(R"({{"versions": [{}]}})", fmt::join(entries, ", ")));
    const IndexEnvironment env = environment();
    // Fetches the listing before the interrupt is raised, so what the flag stops is the pass over
    // the 2001 entries and not a request.
    ASSERT_TRUE(env.fetch_versions_json(kIri).has_value());

    // The flag lies outside this test's objects, so it is cleared straight after the call and
    // before the first ASSERT. A failing ASSERT returns from the test at once and would leave the
    // flag set for the tests that follow.
    platform::interrupt::request_interrupt();
    auto projects = index_env_available_projects(env, kIri);
    platform::interrupt::clear_interrupt();
    ASSERT_FALSE(projects.has_value());
    EXPECT_TRUE(std::holds_alternative<IndexProtocolError::Interrupted>(projects.error().variant()));
    EXPECT_EQ(projects.error().message(), "interrupted");
    // The interrupted pass leaves the kept listing usable: a new pass starts from its beginning
    // and yields all 2001 projects.
    auto again = index_env_available_projects(env, kIri);
    ASSERT_TRUE(again.has_value());
    std::size_t count = 0;
    while (again->next())
        ++count;
    EXPECT_EQ(count, entries.size());
}

TEST_F(IndexEnvTest, A404MeansNotInThisIndexAndIsAskedAgainNextTime) {
    const IndexEnvironment env = environment();
    // For an enumeration a 404 is a successful, empty answer, so a caller that collects candidates
    // can go on without this index.
    auto versions = index_env_versions(env, kIri);
    ASSERT_TRUE(versions.has_value()) << versions.error().message();
    EXPECT_TRUE(versions->empty());
    EXPECT_EQ(log.records(), std::vector<std::string>{"versions.json 404 for `pkg:bundra/acme/lib`: project not in "
                                                      "this index, yielding empty candidate stream"});
    // The outer result is a success and the optional inside it is empty. That is how a 404 is told
    // apart from a failed fetch, which has no value at the outer level.
    EXPECT_FALSE(env.fetch_versions_json(kIri).value().has_value());

    // Asked by name, the same 404 becomes an error, since the caller wants one particular project
    // and there is nothing to return.
    auto project = index_env_get_project(env, kIri, "1.0.0");
    ASSERT_FALSE(project.has_value());
    ASSERT_TRUE(std::holds_alternative<IndexProtocolError::ProjectNotInIndex>(project.error().variant()));
    EXPECT_EQ(project.error().message(), "project `pkg:bundra/acme/lib` is not in this index (versions.json at `" +
                                             versions_url() + "` returned 404)");

    // The project appears while the same environment is still in use. It is found only because the
    // earlier 404s were not kept.
    serve("acme/lib/versions.json", versions_json({entry_json("1.0.0")}));
    EXPECT_EQ(index_env_versions(env, kIri).value(), std::vector<std::string>{"1.0.0"});
    // Four questions reached the listing: the enumeration, the direct fetch, the lookup by name
    // and the enumeration after the file appeared. Discovery was asked for only once, before them.
    const std::vector<std::string> asked(4, "/acme/lib/versions.json");
    auto requests = server.request_paths();
    EXPECT_EQ(requests.front(), "/bundra-index-config.json");
    EXPECT_EQ(std::vector<std::string>(requests.begin() + 1, requests.end()), asked);
}

TEST_F(IndexEnvTest, NothingToOfferIsAnEmptyListingWithARecordPerSkippedEntry) {
    serve("acme/none/versions.json", versions_json({}));
    serve("acme/retired/versions.json", versions_json({entry_json("2.0.0", "removed"), entry_json("1.0.0", "yanked")}));
    const IndexEnvironment env = environment();

    EXPECT_TRUE(index_env_versions(env, "pkg:bundra/acme/none").value().empty());
    // An entry that does not exist cannot be skipped, so the empty listing writes nothing; the two
    // retired entries below write one record each.
    EXPECT_TRUE(log.records().empty());
    EXPECT_TRUE(index_env_versions(env, "pkg:bundra/acme/retired").value().empty());
    EXPECT_EQ(log.records().size(), 2u);
}

TEST_F(IndexEnvTest, AVersionIsFoundByItsExactTextAndARemovedOneIsRefused) {
    serve("acme/lib/versions.json", versions_json({entry_json("2.0.0"), entry_json("1.0.0", "removed")}));
    const IndexEnvironment env = environment();
    const std::string url = versions_url();
    const auto not_listed = [&](std::string_view version) {
        return fmt::format("versions.json at `{}` does not list version `{}`", url, version);
    };
    struct Case {
        std::string iri, version, message;
        bool unparsable = false; // logged before it is refused
    };
    // The removed `1.0.0` is listed but refused by name, with a message of its own, whereas a
    // yanked version asked for by name is served. The IRI with three path segments is refused as
    // malformed before any request.
    const Case cases[] = {
        {kIri, "1.0", not_listed("1.0"), true},
        {kIri, "v2.0.0", not_listed("v2.0.0"), true},
        {kIri, "3.0.0", not_listed("3.0.0")},
        // Build metadata takes part in the comparison, and an index never lists any.
        {kIri, "2.0.0+b.1", not_listed("2.0.0+b.1")},
        {kIri, "1.0.0",
         "version `1.0.0` of `pkg:bundra/acme/lib` was removed upstream (versions.json at `" + url +
             "` marks it `status: \"removed\"`)"},
        {"pkg:bundra/a/b/c", "2.0.0", "malformed `pkg:bundra` IRI `pkg:bundra/a/b/c`"},
    };
    for (const Case& c : cases) {
        // Records accumulate over the cases, so each case is measured against the count taken just
        // before its own lookup.
        const std::size_t records = log.records().size();
        auto project = index_env_get_project(env, c.iri, c.version);
        ASSERT_FALSE(project.has_value()) << c.version;
        EXPECT_EQ(project.error().message(), c.message);
        const auto logged = log.records();
        if (c.unparsable) {
            // A version that does not parse leaves one record with the parser's own message, which
            // the test obtains by parsing the same text. The caller still gets the ordinary "does
            // not list" error.
            ASSERT_EQ(logged.size(), records + 1) << c.version;
            EXPECT_EQ(logged.back(),
                      fmt::format("index: failed to parse version `{}`:\n{};\ntreating as not present "
                                  "in index",
                                  c.version, platform::semver::Version::parse(c.version).error().message()));
        } else {
            EXPECT_EQ(logged.size(), records) << c.version;
        }
    }
    EXPECT_TRUE(index_env_get_project(env, kIri, "2.0.0").has_value());
    // All the refusals and the final success were answered from one fetched listing.
    EXPECT_EQ(server.request_paths(), (std::vector<std::string>{"/bundra-index-config.json", "/acme/lib/versions.json"}));
}

TEST_F(IndexEnvTest, TwoTextsOfOneIriAreKeptApart) {
    // Both texts have the same index path, but the environment keys on the text as given.
    const std::string bucket = "_iri/" + platform::crypto::sha256_hex("http://example.com/");
    serve(bucket + "/versions.json", versions_json({entry_json("1.0.0")}));
    const IndexEnvironment env = environment();
    // The second round must add no request. With two texts that makes two listing requests in the
    // end: one would mean a shared key, four that nothing was kept.
    for (int round = 0; round < 2; ++round) {
        for (const char* iri : {"http://example.com", "http://example.com/"})
            EXPECT_EQ(index_env_versions(env, iri).value(), std::vector<std::string>{"1.0.0"}) << iri;
    }
    const std::string path = "/" + bucket + "/versions.json";
    EXPECT_EQ(server.request_paths(), (std::vector<std::string>{"/bundra-index-config.json", path, path}));
}

TEST_F(IndexEnvTest, AProjectOfTheIndexIsReadEndToEnd) {
    QUARVE_SKIP_WITHOUT_RELEASE_FILES();
    // A real project of the published standard library, archived as the index serves it.
    const std::string source =
        std::string(QUARVE_SHARED_DIR) + "/data/sysml-release/sysml.library/Kernel Libraries/Kernel Data Type Library";
    const platform::fs::TempDir work = platform::fs::TempDir::create().value();
    const std::string version_dir = platform::fs::join(root.path(), "acme/lib/1.0.0");
    // Each file goes into `lib`, the directory to be archived. Those starting with a dot are also
    // placed beside the archive, because the index serves `.project.json` and `.meta.json` as
    // files of their own. The iterator does not descend, so the source must be a flat directory.
    for (const auto& file : std::filesystem::directory_iterator(source)) {
        const std::string name = file.path().filename().string();
        write_file(platform::fs::join(work.path(), "lib"), name, read_file(file.path().string()));
        if (name.starts_with(".")) write_file(version_dir, name, read_file(file.path().string()));
    }
    // Runs in the work directory so that the archive has the single top directory `lib`. The loop
    // above has to come first, as it fills that directory.
    project_test::run({"zip", "-q", "-r", platform::fs::join(version_dir, "project.kpar"), "lib"}, work.path());
    // The archive is read back because its listing entry states the real size and digest, in place
    // of the defaults of `entry_json`.
    const std::string kpar = read_file(platform::fs::join(version_dir, "project.kpar"));
    serve("acme/lib/versions.json", versions_json({entry_json("1.0.0", "available", kpar.size(),
                                                              "sha256:" + platform::crypto::sha256_hex(kpar))}));

    const IndexEnvironment env = environment();
    auto project = index_env_get_project(env, kIri, "1.0.0");
    ASSERT_TRUE(project.has_value()) << project.error().message();
    EXPECT_EQ(server.request_paths().size(), 2u); // making the project asks for nothing
    auto files = project->read_project();
    ASSERT_TRUE(files.has_value()) << files.error().message();
    ASSERT_TRUE(files->first.has_value());
    EXPECT_EQ(files->first->name, "Kernel Data Type Library");
    // The member is named without the `lib/` prefix it has in the archive; reading it is what
    // fetches `project.kpar`.
    auto member = project->read_source("Collections.kerml");
    ASSERT_TRUE(member.has_value()) << member.error().message();
    EXPECT_EQ(member->read_to_end().value(), read_file(source + "/Collections.kerml"));
    // The entry's two files are asked for together, so they may arrive in either order.
    std::vector<std::string> paths = server.request_paths();
    ASSERT_EQ(paths.size(), 5u);
    // Sorts only positions 2 and 3, the pair whose order may vary. The first two requests and the
    // archive at the end keep their checked order. The size check before it keeps these iterators
    // inside the vector.
    std::sort(paths.begin() + 2, paths.begin() + 4);
    EXPECT_EQ(paths, (std::vector<std::string>{"/bundra-index-config.json", "/acme/lib/versions.json",
                                               "/acme/lib/1.0.0/.meta.json", "/acme/lib/1.0.0/.project.json",
                                               "/acme/lib/1.0.0/project.kpar"}));
}

TEST(IndexEnv, FailedFetchesAndRefusedFilesAreErrorsAndKeepNothing) {
    // Valid JSON with valid entries but in ascending order, so the order is the only thing left to
    // refuse.
    const std::string kParse = R"({"versions": [)" + entry_json("1.0.0") + ", " + entry_json("2.0.0") + "]}";
    // There is no route for the discovery document, so the index root stays the server's own and
    // the four listings are found directly below it.
    HttpFixture server({
        {.path = "/acme/down/versions.json", .status = 500, .body = "oops"},
        {.path = "/acme/asc/versions.json", .body = kParse},
        {.path = "/acme/digest/versions.json", .body = versions_json({entry_json("1.0.0", "available", 10, "md5:1")})},
        {.path = "/acme/text/versions.json", .body = "<html></html>"},
    });
    const IndexEnvironment env(parse_index_location(server.url("/")).value(), client_sender());
    const auto url = [&](std::string_view project) {
        return server.url(fmt::format("/acme/{}/versions.json", project));
    };
    const std::pair<std::string, std::string> cases[] = {
        {"down", "HTTP request to `" + url("down") + "` returned status 500 Internal Server Error"},
        {"asc", "versions.json at `" + url("asc") +
                    "` is not in descending semver precedence: `1.0.0` precedes `2.0.0` in wire order"},
        {"digest", "versions.json at `" + url("digest") +
                       "` has entry for version `1.0.0` with malformed `kpar_digest` = `md5:1` (expected "
                       "`sha256:<64-hex>`)"},
        {"text", "failed to parse JSON from `" + url("text") + "`: expected value at line 1 column 1"},
    };
    // A lookup by name reports the listing's own error, even for `asc` and `digest`, whose text
    // does contain `1.0.0`: a refused listing is not searched.
    for (const auto& [project, message] : cases) {
        const std::string iri = "pkg:bundra/acme/" + project;
        auto listing = index_env_versions(env, iri);
        ASSERT_FALSE(listing.has_value()) << project;
        EXPECT_EQ(listing.error().message(), message);
        auto one = index_env_get_project(env, iri, "1.0.0");
        ASSERT_FALSE(one.has_value()) << project;
        EXPECT_EQ(one.error().message(), message);
    }
    // One discovery; every question about a failed file asked the index again.
    const auto paths = server.request_paths();
    // With four cases that is one discovery and eight listing requests, two for each project.
    ASSERT_EQ(paths.size(), 1 + 2 * std::size(cases));
    EXPECT_EQ(paths.front(), "/bundra-index-config.json");
    for (const auto& [project, message] : cases)
        EXPECT_EQ(std::ranges::count(paths, "/acme/" + project + "/versions.json"), 2) << project;
}

TEST(IndexEnv, EndpointsAreDiscoveredOnceAndTheIndexRootHoldsTheFiles) {
    // The fixture puts its port in place of `{port}`, while `{path}` reaches the environment and
    // is filled in for each file. `acme/lib/versions.json` becomes `acme%2Flib%2Fversions.json`,
    // with its slashes escaped, and the query after the placeholder stays in place.
    HttpFixture server({
        {.path = "/bundra-index-config.json",
         .body = R"({"index_root": "http://127.0.0.1:{port}/files/{path}?ref=main", "api_root": null})"},
        {.path = "/files/acme%2Flib%2Fversions.json?ref=main",
         .body = versions_json({entry_json("1.1.0"), entry_json("1.0.0")})},
    });
    const IndexEnvironment env(parse_index_location(server.url("/")).value(), client_sender());

    EXPECT_EQ(index_env_versions(env, kIri).value(), (std::vector<std::string>{"1.1.0", "1.0.0"}));
    auto project = index_env_get_project(env, kIri, "1.0.0");
    ASSERT_TRUE(project.has_value()) << project.error().message();
    EXPECT_EQ(project->archive().url(), server.url("/files/acme%2Flib%2F1.0.0%2Fproject.kpar?ref=main"));
    EXPECT_EQ(project->meta_url().href(), server.url("/files/acme%2Flib%2F1.0.0%2F.meta.json?ref=main"));
    // A pointer to the endpoints the environment keeps. The second call must return the same
    // address, not merely equal endpoints.
    const auto* endpoints = env.index_endpoints_once().value();
    EXPECT_EQ(endpoints->index_root.text(), server.url("/files/{path}?ref=main"));
    EXPECT_EQ(env.index_endpoints_once().value(), endpoints);
    EXPECT_EQ(server.request_paths(),
              (std::vector<std::string>{"/bundra-index-config.json", "/files/acme%2Flib%2Fversions.json?ref=main"}));
}

TEST(IndexEnv, AFailedDiscoveryIsTriedAgainByTheNextQuestion) {
    HttpFixture server({{.path = "/bundra-index-config.json", .status = 503, .body = "later"}});
    const IndexEnvironment env(parse_index_location(server.url("/")).value(), client_sender());
    const std::string message =
        "HTTP request to `" + server.url("/bundra-index-config.json") + "` returned status 503 Service Unavailable";

    auto listing = index_env_versions(env, kIri);
    ASSERT_FALSE(listing.has_value());
    // The message is that of a plain HTTP failure, so the variant is what tells a caller that
    // discovery failed and not a listing. A 503 is an error here, unlike an absent document.
    ASSERT_TRUE(std::holds_alternative<IndexProtocolError::Discovery>(listing.error().variant()));
    EXPECT_EQ(listing.error().message(), message);
    auto project = index_env_get_project(env, kIri, "1.0.0");
    ASSERT_FALSE(project.has_value());
    EXPECT_EQ(project.error().message(), message);
    EXPECT_FALSE(env.index_endpoints_once().has_value());
    // Three questions gave three attempts at discovery and no request for a listing, since the
    // place of the listing is unknown until discovery succeeds.
    EXPECT_EQ(server.request_paths(), std::vector<std::string>(3, "/bundra-index-config.json"));
}

} // namespace
} // namespace bundra::index

namespace bundra::index {
namespace {

// A project's versions may be read ahead of their turn only when reading them asks for nothing
// but the request started ahead: never before the endpoints are known (that would discover them
// early), never from a client that starts nothing ahead (that would send the request early).
TEST_F(IndexEnvTest, VersionsComeAheadOnlyWhenTheirRequestIsStartedAhead) {
    serve("acme/lib/versions.json", versions_json({entry_json("1.0.0")}));
    platform::http::ClientSettings one_at_a_time{"bundra/0.2.1", true, 10, std::nullopt};
    // Zero makes a client that starts no request ahead. This setting is what separates the second
    // environment from the first.
    one_at_a_time.max_requests_ahead = 0;
    const IndexEnvironment ahead = environment();
    const IndexEnvironment not_ahead(parse_index_location(server.url("/")).value(),
                                     std::make_shared<project::ClientFetcher>(
                                         platform::http::Client::build(one_at_a_time).value()));

    EXPECT_FALSE(index_env_versions_come_ahead(ahead, kIri)); // endpoints not known yet
    // Discovery is done for both environments, so the differing answers below come from their
    // clients and not from unknown endpoints.
    ASSERT_TRUE(ahead.index_endpoints_once().has_value());
    ASSERT_TRUE(not_ahead.index_endpoints_once().has_value());
    EXPECT_TRUE(index_env_versions_come_ahead(ahead, kIri));
    EXPECT_FALSE(index_env_versions_come_ahead(not_ahead, kIri));
    ASSERT_TRUE(not_ahead.fetch_versions_json(kIri).has_value());
    EXPECT_TRUE(index_env_versions_come_ahead(not_ahead, kIri)); // kept: nothing to ask
}

} // namespace
} // namespace bundra::index

namespace bundra::index {
namespace {

// A `versions.json` read ahead writes no record and keeps nothing visible: the first question at
// its turn writes the fetch's records and meets its answer, or its failure, as if fetched then;
// a failure is not kept, so the question after it asks again.
TEST_F(IndexEnvTest, VersionsReadAheadAreHeldForTheQuestionAtTheirTurn) {
    // Cut off inside the first entry, so the request succeeds and the parsing fails. The failure
    // held for later is thus one of content and not of transport.
    serve("acme/lib/versions.json", R"({"versions": [{"version": )");
    serve("acme/app/versions.json", versions_json({entry_json("1.0.0")}));
    // This sender writes a record for every request and answer.
    const IndexEnvironment env(parse_index_location(server.url("/")).value(),
                               std::make_shared<project::AuthFetcher>(std::make_shared<const auth::AuthPolicy>(),
                                                                      platform::http::build_http_client().value()));
    // Discovery comes before the counts are taken, so its request and its records do not blur what
    // the reads ahead add.
    ASSERT_TRUE(env.index_endpoints_once().has_value());
    const std::string app = "pkg:bundra/acme/app";
    // Counts messages of all targets, because `records()` would leave out those the sender writes
    // for its requests.
    const auto all_records = [&] { return log.logger->messages().size(); };
    const std::size_t before = all_records();
    {
        // Reading ahead lasts as long as this object, so the inner block marks its end. Fetches
        // inside still return their real result, the failure included.
        const ReadingAhead ahead;
        EXPECT_FALSE(env.fetch_versions_json(kIri).has_value());
        EXPECT_TRUE(env.fetch_versions_json(app).has_value());
    }
    EXPECT_EQ(all_records(), before);
    const auto asked_ahead = server.request_paths().size();

    const auto failed = env.fetch_versions_json(kIri);
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().message().find(versions_url()), std::string::npos) << failed.error().message();
    const auto answered = env.fetch_versions_json(app);
    ASSERT_TRUE(answered.has_value());
    // The three dereferences go through the result, the optional that is empty on a 404 and the
    // pointer to the kept array.
    EXPECT_EQ((***answered).size(), 1u);
    EXPECT_GT(all_records(), before);
    // Both answers came from what was held, so the index saw no new request although the records
    // have now been written.
    EXPECT_EQ(server.request_paths().size(), asked_ahead);

    EXPECT_FALSE(env.fetch_versions_json(kIri).has_value());
    EXPECT_EQ(server.request_paths().size(), asked_ahead + 1); // the failure was not kept
}

// An answer read ahead is taken, outside the read ahead, as the question at its turn would take
// it: the fetch's records written, a success kept for every later question, nothing asked. What
// is neither held nor kept is not taken, since a question would ask the index for it.
TEST_F(IndexEnvTest, AnAnswerReadAheadIsTakenAsTheQuestionAtItsTurnWould) {
    serve("acme/lib/versions.json", versions_json({entry_json("1.0.0")}));
    const IndexEnvironment env(parse_index_location(server.url("/")).value(),
                               std::make_shared<project::AuthFetcher>(std::make_shared<const auth::AuthPolicy>(),
                                                                      platform::http::build_http_client().value()));
    ASSERT_TRUE(env.index_endpoints_once().has_value());
    const auto all_records = [&] { return log.logger->messages().size(); };
    const std::size_t before = all_records();
    {
        const ReadingAhead ahead;
        ASSERT_TRUE(env.fetch_versions_json(kIri).has_value());
        // Refused while reading ahead is still in force, although the answer is already held:
        // taking it would write its records before their turn.
        EXPECT_FALSE(env.take_read_ahead(kIri));
    }
    const auto asked = server.request_paths().size();
    EXPECT_EQ(all_records(), before);

    // Here the held answer moves to the kept ones and its records are written, which the count
    // just below confirms.
    EXPECT_TRUE(env.take_read_ahead(kIri));
    const std::size_t taken = all_records();
    EXPECT_GT(taken, before);
    EXPECT_EQ(index_env_versions(env, kIri).value(), std::vector<std::string>{"1.0.0"});
    // Still true, since a kept answer counts as taken, but the records are not written a second
    // time.
    EXPECT_TRUE(env.take_read_ahead(kIri));
    EXPECT_EQ(all_records(), taken);

    // Nothing was fetched for this project, so the call returns false and sends no request; the
    // unchanged count below covers that too.
    EXPECT_FALSE(env.take_read_ahead("pkg:bundra/acme/other"));
    EXPECT_EQ(server.request_paths().size(), asked);
}

} // namespace
} // namespace bundra::index
