#include "core/resolve/combined_resolver.hpp"
#include "core/resolve/standard_resolver.hpp"

#include "core/index/index_location.hpp"
#include "core/project/client_fetcher.hpp"
#include "core/resolve/log_targets.hpp"

#include "tests/unit/core_resolve/combined_test_support.hpp"
#include "tests/unit/core_resolve/resolve_test_support.hpp"
#include "tests/unit/core_resolve/scripted_resolver.hpp"
#include "tests/unit/core_resolve/usage_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bundra::resolve {
namespace {

using resolve_test::answer_text;
using resolve_test::demo_iri;
using resolve_test::InstalledEnv;
using resolve_test::iri_usage;
using resolve_test::kind_text;
using resolve_test::loopback_fetcher;
using resolve_test::ResolverLog;
using resolve_test::ServedIndex;
using resolve_test::write_demo;

constexpr std::string_view remote_target = "bundra_core::resolve::remote";

// Every item still to come, as text, then two further steps past the end.
std::vector<std::string> drain(CombinedCandidates& candidates) {
    std::vector<std::string> out;
    while (auto item = candidates.next())
        out.push_back(*item ? kind_text(**item) : "error: " + item->error().message());
    EXPECT_FALSE(candidates.next().has_value());
    EXPECT_FALSE(candidates.next().has_value());
    return out;
}

class CombinedResolverTest : public ::testing::Test {
protected:
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    project_test::ScopedTmpdir tmp;
    ResolverLog log;
    project::RuntimeHandle runtime = project::make_runtime();
    InstalledEnv installed{work.path()};

    std::string demo(const std::string& name, std::string_view version, std::string_view source = "package A;\n") {
        return write_demo(platform::fs::join(work.path(), name), version, source);
    }
    // The same with its source's checksum recorded, so that its canonical checksum covers the source.
    std::string checked_demo(const std::string& name, std::string_view version, std::string_view source) {
        return write_demo(platform::fs::join(work.path(), name), version, source, "SHA256");
    }
    // demo 1.0.0 (the project written as `release`, whose directory is answered), 1.5.0 and 2.0.0
    // published in `index`.
    std::string publish_three(ServedIndex& index, const std::string& release) {
        const std::string dir = checked_demo(release, "1.0.0", release);
        index.publish(dir, "1.0.0");
        index.publish(checked_demo("mid", "1.5.0", "mid"), "1.5.0");
        index.publish(checked_demo("new", "2.0.0", "new"), "2.0.0");
        return dir;
    }
    // Every candidate the combined resolver hands out for demo over `index`, paired with the
    // installed copies as it steps, or uncompared when `deferred`.
    std::vector<ResolvedProject> candidates_over(const ServedIndex& index, bool deferred) {
        auto answer =
            CombinedResolver{FileResolver{}, local(), remote(), index_at({index.url()})}.resolve(iri_usage(demo_iri));
        std::vector<ResolvedProject> items;
        EXPECT_TRUE(answer.has_value() && answer->candidates());
        if (!answer || !answer->candidates()) return items;
        if (deferred) defer_candidate_pairing(*answer->candidates());
        while (auto item = answer->candidates()->next()) {
            EXPECT_TRUE(item->has_value()) << item->error().message();
            if (*item) items.push_back(std::move(**item));
        }
        return items;
    }
    std::string lib_dir(std::size_t entry) const {
        return installed.env().root + "/" + installed.env().manifest.project.at(entry).path;
    }
    LocalEnvResolver local() const { return LocalEnvResolver{installed.env()}; }
    RemoteResolver remote() const { return RemoteResolver{runtime, HttpResolver{loopback_fetcher()}, GitResolver{}}; }
    IndexResolver index_at(std::vector<std::string> urls) const {
        IndexResolver index{{}, runtime};
        for (const std::string& url : urls)
            index.indexes.resolvers.push_back(IndexEnvResolver{
                index::IndexEnvironment(index::parse_index_location(url).value(), loopback_fetcher())});
        return index;
    }
};

TEST_F(CombinedResolverTest, AnswersWithoutCandidatesFollowTheFallbackRules) {
    ServedIndex missing; // knows no project
    const std::string outside = work.path() + "/elsewhere";
    std::filesystem::create_directories(outside);
    struct Case {
        std::string name;
        std::function<CombinedResolver()> make;
        std::string usage;
        std::string answer;
    };
    const std::vector<Case> cases{
        {"no parts", [] { return CombinedResolver{}; }, "https://example.org/p",
         "UnsupportedUsageType: no resolver "
         "supports the project type"},
        {"only unsupporting parts",
         [&] {
             return CombinedResolver{FileResolver{}, {}, {}, index_at({})};
         },
         "https://example.org/p", "UnsupportedUsageType: no resolver supports the project type"},
        {"an empty remote part",
         [&] {
             return CombinedResolver{FileResolver{}, {}, RemoteResolver{runtime}, {}};
         },
         "pkg:bundra/acme/demo", "NotFound: no resolver was able to resolve the project"},
        {"local not found, index unsupported",
         [&] {
             return CombinedResolver{FileResolver{}, local(), {}, index_at({})};
         },
         "pkg:bundra/acme/demo", "NotFound: no resolver was able to resolve the project"},
        {"index not found",
         [&] {
             return CombinedResolver{{}, {}, {}, index_at({missing.url()})};
         },
         "pkg:bundra/acme/demo", "NotFound: no resolver was able to resolve the project"},
        {"file refusal",
         [&] {
             return CombinedResolver{FileResolver{{{outside}}}, local(), remote(), {}};
         },
         "file://" + work.path(),
         "Unresolvable: file resolver refused to resolve the project, no other sources will be tried: refusing to "
         "resolve path `" +
             work.path() + "`, is not inside in any of the allowed directories\n" + outside},
    };
    for (const Case& c : cases) {
        auto answer = c.make().resolve(iri_usage(c.usage));
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_EQ(answer_text(*answer), c.answer) << c.name;
    }
    EXPECT_EQ(
        log.at(log_targets::combined),
        (std::vector<std::string>{
            "file resolver does not support usage type of IRI `https://example.org/p`: resource is not a file URL",
            "index resolver rejected IRI `https://example.org/p`: []",
            "file resolver does not support usage type of IRI `pkg:bundra/acme/demo`: resource is not a file URL",
            "remote resolver unable to find valid project for IRI `pkg:bundra/acme/demo`",
            "file resolver does not support usage type of IRI `pkg:bundra/acme/demo`: resource is not a file URL",
            "local resolver did not find IRI `pkg:bundra/acme/demo`: environment does not contain this project",
            "index resolver rejected IRI `pkg:bundra/acme/demo`: []",
            "index resolver unable to resolve IRI `pkg:bundra/acme/demo`: [\"environment does not contain this "
            "project\"]"}));
}

TEST_F(CombinedResolverTest, AFileAnswerIsTheWholeAnswer) {
    const std::string dir = demo("p", "1.0.0");
    installed.install(dir, "1.0.0", "file://" + dir);
    ServedIndex index;
    auto answer = CombinedResolver{FileResolver{}, local(), remote(), index_at({index.url()})}.resolve(
        iri_usage("file://" + dir));
    ASSERT_TRUE(answer.has_value());
    ASSERT_NE(answer->candidates(), nullptr);
    EXPECT_TRUE(answer->candidates()->local_cache().empty());
    EXPECT_EQ(drain(*answer->candidates()), (std::vector<std::string>{"FileProject", "FileProject"}));
    EXPECT_TRUE(log.at(log_targets::combined).empty());
    EXPECT_TRUE(index.requests().empty());
}

TEST_F(CombinedResolverTest, ThePartsFailuresEndTheResolutionAndPrintAsTheirOwn) {
    ServedIndex broken;
    broken.serve("acme/demo/versions.json", "{ not json");
    auto index_failure = CombinedResolver{{}, {}, {}, index_at({broken.url()})}.resolve(iri_usage(demo_iri));
    ASSERT_FALSE(index_failure.has_value());
    EXPECT_TRUE(std::holds_alternative<CombinedResolverError::Index>(index_failure.error().variant()));
    const auto direct =
        IndexEnvResolver{index::IndexEnvironment(index::parse_index_location(broken.url()).value(), loopback_fetcher())}
            .resolve(iri_usage(demo_iri));
    ASSERT_FALSE(direct.has_value());
    EXPECT_EQ(platform::format_error_chain(index_failure.error()), platform::format_error_chain(direct.error()));
    EXPECT_EQ(index_failure.error().debug().rfind("Index(", 0), 0u);

    auto file_failure = CombinedResolver{FileResolver{}, local(), {}, {}}.resolve(iri_usage("file://elsewhere/x"));
    ASSERT_FALSE(file_failure.has_value());
    EXPECT_TRUE(std::holds_alternative<CombinedResolverError::File>(file_failure.error().variant()));
    EXPECT_EQ(platform::format_error_chain(file_failure.error()), "failed to extract path from file URL");
}

// Nothing remote is usable and there is no index: the installed copies are the answer, in the
// order the environment lists them; a copy without its metadata is left out.
TEST_F(CombinedResolverTest, InstalledCopiesAloneComeOutInListingOrder) {
    const std::string iri = std::string(resolve_test::unreachable_base);
    installed.install(demo("a", "1.0.0", "a"), "1.0.0", iri);
    installed.install(demo("b", "2.0.0", "b"), "2.0.0", iri);
    installed.install(demo("c", "3.0.0", "c"), "3.0.0", iri);
    std::filesystem::remove(lib_dir(1) + "/.meta.json");

    auto answer = CombinedResolver{FileResolver{}, local(), remote(), {}}.resolve(iri_usage(iri));
    ASSERT_TRUE(answer.has_value());
    ASSERT_NE(answer->candidates(), nullptr) << answer_text(*answer);
    EXPECT_TRUE(std::holds_alternative<CombinedCandidates::LocalOnly>(answer->candidates()->mode()));
    EXPECT_EQ(drain(*answer->candidates()),
              (std::vector<std::string>{"DanglingLocalProject " + lib_dir(0), "DanglingLocalProject " + lib_dir(2)}));

    const auto records = log.at(log_targets::combined);
    ASSERT_EQ(records.size(), 5u) << fmt::format("{}", fmt::join(records, "\n"));
    const std::string shown = "IRI `" + iri + "`";
    EXPECT_EQ(records[0], "file resolver does not support usage type of " + shown + ": resource is not a file URL");
    EXPECT_EQ(records[1], "local resolver rejected project " + shown + ": no `.project.json` or `.meta.json`");
    // The source tree's probe drops it unlogged; the archive and the repository fail their reads.
    EXPECT_EQ(records[2].rfind("remote resolver skipping project for " + shown + ": ", 0), 0u) << records[2];
    EXPECT_NE(records[2].find("error sending request for url (http://127.0.0.1:1/p)"), std::string::npos) << records[2];
    EXPECT_EQ(records[3].rfind("remote resolver skipping project for " + shown + ": ", 0), 0u) << records[3];
    EXPECT_EQ(records[4], "remote resolver unable to find valid project for " + shown);
}

// A valid remote candidate answers; the index is not asked, the installed copy of that very
// project serves it, and the other installed project follows at the end.
TEST_F(CombinedResolverTest, AValidRemoteCandidateIsServedByItsInstalledCopy) {
    const std::string served = work.path() + "/srv";
    write_demo(served + "/p", "1.0.0", "package A;\n");
    test_support::HttpFixture server({test_support::HttpFixture::files_route(served)});
    const std::string iri = server.url("/p/");
    installed.install(demo("other", "0.9.0", "other"), "0.9.0", iri);
    installed.install(served + "/p", "1.0.0", iri);
    ServedIndex index;

    auto answer = CombinedResolver{FileResolver{}, local(), remote(), index_at({index.url()})}.resolve(iri_usage(iri));
    ASSERT_TRUE(answer.has_value());
    ASSERT_NE(answer->candidates(), nullptr) << answer_text(*answer);
    const auto items = drain(*answer->candidates());
    EXPECT_EQ(items, (std::vector<std::string>{"CachedRemoteProject " + lib_dir(1), "RemoteProject", "RemoteProject",
                                               "DanglingLocalProject " + lib_dir(0)}));
    EXPECT_TRUE(index.requests().empty());
    // The archive form and the repository have no checksum; each is offered unmatched.
    std::size_t failed_matches = 0;
    for (const auto& record : log.at(log_targets::combined))
        if (record.starts_with("remote-project checksum_canonical_hex failed; skipping local-cache match: "))
            ++failed_matches;
    EXPECT_EQ(failed_matches, 2u);
}

// The versions' project files and archives the index was asked for, sorted: a version's two
// files are asked at once.
std::vector<std::string> files_asked(const ServedIndex& index) {
    std::vector<std::string> out;
    for (const std::string& request : index.requests())
        if (request.starts_with("/acme/") && !request.ends_with("versions.json")) out.push_back(request);
    std::ranges::sort(out);
    return out;
}

// No remote resolver takes a `pkg:` IRI; the index answers. A listed version is compared with an
// installed copy of that version only: the same files make it that copy's `CachedIndexProject`,
// read from the copy, while a republished version (other files) stays the index's, and its copy
// follows at the end with the copies of versions the index does not list. A version no copy has
// is never read.
TEST_F(CombinedResolverTest, IndexCandidatesAreComparedWithInstalledCopiesOfTheirVersionOnly) {
    ServedIndex index;
    const std::string b = publish_three(index, "b");
    installed.install(checked_demo("a", "0.1.0", "a"), "0.1.0");
    installed.install(b, "1.0.0");
    installed.install(checked_demo("c", "0.2.0", "c"), "0.2.0");
    installed.install(checked_demo("republished", "1.5.0", "changed since"), "1.5.0");

    const std::vector<ResolvedProject> items = candidates_over(index, false);
    std::vector<std::string> kinds;
    for (const auto& item : items)
        kinds.push_back(kind_text(item));
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"IndexProject 2.0.0", "IndexProject 1.5.0",
                                        "CachedIndexProject 1.0.0 " + lib_dir(1), "DanglingLocalProject " + lib_dir(0),
                                        "DanglingLocalProject " + lib_dir(2), "DanglingLocalProject " + lib_dir(3)}));
    const std::vector<std::string> compared{"/acme/demo/1.0.0/.meta.json", "/acme/demo/1.0.0/.project.json",
                                            "/acme/demo/1.5.0/.meta.json", "/acme/demo/1.5.0/.project.json"};
    EXPECT_EQ(files_asked(index), compared);

    // The copy serves the reads; the lock records the index's archive.
    auto source = items[2].read_source("src/a.sysml");
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(resolve_test::read_all(std::move(*source)), "b");
    auto sources = items[2].lock_sources(project::LockContext{});
    ASSERT_TRUE(sources.has_value());
    ASSERT_EQ(sources->size(), 1u);
    const auto* archive = std::get_if<project::Source::IndexKpar>(&sources->front().variant);
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->index_kpar.ends_with("/acme/demo/1.0.0/project.kpar")) << archive->index_kpar;
    EXPECT_EQ(files_asked(index), compared);
    const std::string shown = "IRI `" + std::string(demo_iri) + "`";
    EXPECT_EQ(log.at(remote_target),
              (std::vector<std::string>{
                  "HTTP resolver rejected usage " + shown + ": not an http(s) URL",
                  "git resolver rejected usage " + shown +
                      ": url scheme `pkg` of IRI `pkg:bundra/acme/demo` is not known to be git-compatible"}));
}

// The installed copies a pairing holds, by path.
std::string copy_paths(const OpenPairing& pairing) {
    std::vector<std::string> paths;
    for (const auto& copy : pairing.copies())
        paths.push_back(copy.project.project_path);
    std::ranges::sort(paths);
    return fmt::format("{}", fmt::join(paths, " "));
}

// Handed out uncompared, the candidates of installed versions and their copies wait on one
// pairing each, and nothing of the versions is read. Settled, the candidates in list order first:
// the same files make the `CachedIndexProject` and withdraw the copy; a republished version stays
// the index's and leaves its copy offered; the candidate of a version no copy has never waited.
TEST_F(CombinedResolverTest, DeferredPairingsAreSettledWhenReached) {
    ServedIndex index;
    installed.install(publish_three(index, "same"), "1.0.0");
    installed.install(checked_demo("republished", "1.5.0", "changed since"), "1.5.0");

    std::vector<ResolvedProject> items = candidates_over(index, true);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_TRUE(files_asked(index).empty());
    std::vector<std::string> waits;
    for (const auto& item : items) {
        const PairingWait wait = item.open_pairing();
        const std::string role = wait.as_copy ? "copy of " : "candidate of ";
        waits.push_back(wait.pairing ? role + copy_paths(*wait.pairing) : "none");
    }
    EXPECT_EQ(waits, (std::vector<std::string>{"none", "candidate of " + lib_dir(1), "candidate of " + lib_dir(0),
                                               "copy of " + lib_dir(0), "copy of " + lib_dir(1)}));

    std::vector<std::string> settled;
    for (auto& item : items) {
        const bool offered = item.settle_pairing();
        settled.push_back((offered ? "" : "withdrawn ") + kind_text(item));
    }
    EXPECT_EQ(settled, (std::vector<std::string>{
                           "IndexProject 2.0.0", "IndexProject 1.5.0", "CachedIndexProject 1.0.0 " + lib_dir(0),
                           "withdrawn DanglingLocalProject " + lib_dir(0), "DanglingLocalProject " + lib_dir(1)}));
    for (const auto& item : items)
        EXPECT_EQ(item.open_pairing().pairing, nullptr);
    EXPECT_EQ(files_asked(index),
              (std::vector<std::string>{"/acme/demo/1.0.0/.meta.json", "/acme/demo/1.0.0/.project.json",
                                        "/acme/demo/1.5.0/.meta.json", "/acme/demo/1.5.0/.project.json"}));
}

// With two installed copies of one version (two manifest entries of that version), the candidate
// is compared with both, compared at once or settled later, whichever copy the environment lists
// first: it is the `CachedIndexProject` of the copy it equals, and the other copy follows at the end.
TEST_F(CombinedResolverTest, EveryInstalledCopyOfAVersionIsComparedWithItsCandidates) {
    for (const bool matching_first : {true, false}) {
        for (const bool deferred : {false, true}) {
            SCOPED_TRACE(fmt::format("matching copy first: {}, deferred: {}", matching_first, deferred));
            ServedIndex index;
            const std::string same = publish_three(index, "same");
            const std::string base = work.path() + fmt::format("/env-{}-{}", matching_first, deferred);
            std::filesystem::create_directories(base);
            InstalledEnv env(base);
            const std::string other = checked_demo("other", "1.0.0", "changed since");
            env.install(matching_first ? same : other, "1.0.0");
            env.install(checked_demo("placeholder", "1.0.0-placeholder", "placeholder"), "1.0.0-placeholder");
            env.replace_files(1, matching_first ? other : same);
            env.list_as(1, "1.0.0");
            const std::string matching = env.lib(matching_first ? 0 : 1);
            const std::string unmatched = env.lib(matching_first ? 1 : 0);

            auto answer =
                CombinedResolver{FileResolver{}, LocalEnvResolver{env.env()}, remote(), index_at({index.url()})}
                    .resolve(iri_usage(demo_iri));
            ASSERT_TRUE(answer.has_value() && answer->candidates());
            if (deferred) defer_candidate_pairing(*answer->candidates());
            std::vector<std::string> kinds;
            while (auto item = answer->candidates()->next()) {
                ASSERT_TRUE(item->has_value()) << item->error().message();
                if ((*item)->settle_pairing()) kinds.push_back(kind_text(**item));
            }
            EXPECT_EQ(kinds, (std::vector<std::string>{"IndexProject 2.0.0", "IndexProject 1.5.0",
                                                       "CachedIndexProject 1.0.0 " + matching,
                                                       "DanglingLocalProject " + unmatched}));
        }
    }
}

// Without a client the standard resolver has only the file system and the environment; with one
// it asks the indexes in the order given.
TEST_F(CombinedResolverTest, TheStandardResolverAsksTheIndexesInTheirOrder) {
    ServedIndex first, second;
    first.publish(demo("one", "1.0.0", "one"), "1.0.0");
    second.publish(demo("two", "2.0.0", "two"), "2.0.0");
    std::vector<index::IndexLocation> indexes{index::parse_index_location(second.url()).value(),
                                              index::parse_index_location(first.url()).value()};

    auto offline = build_standard_resolver(local(), nullptr, indexes, runtime);
    EXPECT_FALSE(offline.remote || offline.index);
    EXPECT_EQ(answer_text(offline.resolve(iri_usage(demo_iri)).value()),
              "NotFound: no resolver was able to resolve the project");

    auto online = build_standard_resolver(local(), loopback_fetcher(), indexes, runtime);
    ASSERT_TRUE(online.file && online.remote && online.index);
    EXPECT_FALSE(online.file->allowed_dirs.has_value());
    EXPECT_TRUE(online.remote->http_first && online.remote->http && online.remote->git);
    auto answer = online.resolve(iri_usage(demo_iri));
    ASSERT_TRUE(answer.has_value());
    ASSERT_NE(answer->candidates(), nullptr) << answer_text(*answer);
    EXPECT_EQ(drain(*answer->candidates()), (std::vector<std::string>{"IndexProject 2.0.0", "IndexProject 1.0.0"}));
    EXPECT_TRUE(first.requests().size() > 0 && second.requests().size() > 0);
}

} // namespace
} // namespace bundra::resolve
