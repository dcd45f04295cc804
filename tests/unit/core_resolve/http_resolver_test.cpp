/*
 * Checks how `HttpResolver` turns an http(s) IRI into candidates: a source tree whose URL ends in
 * a slash, and an archive whose URL has one trailing slash fewer. The first tests need no server,
 * since answers and candidate URLs follow from the IRI alone. The served tests then step through
 * the candidates and probe or read them, which is when requests are sent. Both forms can be
 * offered for one URL, so a caller has to probe and read to learn which is real.
 */
#include "core/resolve/http_resolver.hpp"

#include "resolve_test_support.hpp"
#include "scripted_resolver.hpp"
#include "usage_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bundra::resolve {
namespace {

using namespace resolve_test;

// "src " or "kpar " and the candidate's URL.
std::string candidate_text(const HttpProject& project) {
    if (const auto* src = std::get_if<HttpProject::SrcProject>(&project.kind()))
        return "src " + src->project.url().href();
    return "kpar " + std::get<HttpProject::KparDownloaded>(project.kind()).project->url();
}

// Draining uses the candidates up, so they are taken by mutable reference.
std::vector<std::string> candidate_texts(HttpCandidates& candidates) {
    std::vector<std::string> texts;
    for (const auto& project : drain_candidates(candidates))
        texts.push_back(candidate_text(project));
    return texts;
}

TEST(HttpResolver, AnswersOnlyResourceUsagesWithAnHttpUrl) {
    const HttpResolver resolver{loopback_fetcher()};
    struct Case {
        ResolvableUsage usage;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {dir_usage("lib", "acme", "demo", "/w"), "UnsupportedUsageType: not a url/resource usage"},
        {kpar_usage("demo.kpar", "acme", "demo"), "UnsupportedUsageType: not a url/resource usage"},
        {unknown_usage(), "UnsupportedUsageType: not a url/resource usage"},
        {iri_usage("ftp://example.org/demo/"), "UnsupportedUsageType: not an http(s) URL"},
        {iri_usage("file:///srv/demo/"), "UnsupportedUsageType: not an http(s) URL"},
        {iri_usage("git+https://example.org/demo.git"), "UnsupportedUsageType: not an http(s) URL"},
        {iri_usage("urn:kpar:demo"), "UnsupportedUsageType: not an http(s) URL"},
        {iri_usage("http://"), "Unresolvable: invalid http(s) URL: empty host"},
        {iri_usage("HTTPS://Example.ORG/demo/"), "Resolved"},
        {iri_usage("hTtP://example.org/demo/", "1.0"), "Resolved"},
    };
    for (const auto& c : cases) {
        auto answer = resolver.resolve(c.usage);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer_text(*answer), c.answer) << c.usage.display();
    }
    // Parsing lower-cases the scheme and the host, and candidates are built from that normalized
    // URL.
    auto capitals = resolver.resolve(iri_usage("HTTPS://Example.ORG/demo/"));
    EXPECT_EQ(capitals->candidates()->url().href(), "https://example.org/demo/");
}

// The source tree always comes first; only the path changes between the two forms.
TEST(HttpResolver, OffersTheSourceTreeThenTheArchiveForm) {
    struct Case {
        std::string iri;
        bool try_both_forms;
        std::vector<std::string> candidates;
    };
    // The tree form adds a slash if the path lacks one; the archive form drops a single slash, so
    // `/a//` gives `/a/`. Query, fragment, user and port are carried over unchanged. With
    // `try_both_forms` off, the ending decides: a trailing slash gives the tree alone, anything
    // else the archive alone.
    const std::vector<Case> cases = {
        {"https://h.test/pkgs/demo/", true, {"src https://h.test/pkgs/demo/", "kpar https://h.test/pkgs/demo"}},
        {"https://h.test/pkgs/demo.kpar",
         true,
         {"src https://h.test/pkgs/demo.kpar/", "kpar https://h.test/pkgs/demo.kpar"}},
        {"https://h.test/pkgs/demo/", false, {"src https://h.test/pkgs/demo/"}},
        {"https://h.test/pkgs/demo.kpar", false, {"kpar https://h.test/pkgs/demo.kpar"}},
        // An empty path is written "/" again, so both forms name one URL.
        {"https://h.test/", true, {"src https://h.test/", "kpar https://h.test/"}},
        {"https://h.test/a//", true, {"src https://h.test/a//", "kpar https://h.test/a/"}},
        {"http://h.test:8080/demo?v=2", true, {"src http://h.test:8080/demo/?v=2", "kpar http://h.test:8080/demo?v=2"}},
        {"https://u@h.test/demo/#top", true, {"src https://u@h.test/demo/#top", "kpar https://u@h.test/demo#top"}},
    };
    for (const auto& c : cases) {
        const HttpResolver resolver{loopback_fetcher(), c.try_both_forms};
        // The version constraint must not affect the candidates, so both usages share one
        // expectation.
        for (const auto& usage : {iri_usage(c.iri), iri_usage(c.iri, ">=2, <3")}) {
            auto answer = resolver.resolve(usage);
            ASSERT_TRUE(answer.has_value() && answer->candidates()) << c.iri;
            EXPECT_EQ(candidate_texts(*answer->candidates()), c.candidates) << c.iri << " " << c.try_both_forms;
            // Once drained, asking again still gives nothing; the sequence does not start over.
            EXPECT_FALSE(http_candidates_next(*answer->candidates()).has_value()) << c.iri;
        }
    }
}

class HttpResolverServedTest : public ServedProjectTest {
protected:
    // The candidates are moved out because the answer ends with this function. The resolver is a
    // temporary as well, so they must work without it.
    HttpCandidates candidates_of(const std::string& url) {
        auto answer = HttpResolver{loopback_fetcher()}.resolve(iri_usage(url));
        return std::move(*answer->candidates());
    }
};

// Resolving and stepping send nothing; the probe rules the wrong form out.
TEST_F(HttpResolverServedTest, AnArchiveUrlYieldsAnUnusableSourceTreeThenTheArchive) {
    // Both candidates are taken and the end is reached before the request count is checked, as the
    // probes further down do send requests.
    HttpCandidates candidates = candidates_of(kpar_url());
    auto tree = candidates.next();
    auto archive = candidates.next();
    ASSERT_TRUE(tree && archive);
    EXPECT_FALSE(candidates.next().has_value());
    EXPECT_TRUE(server->requests().empty());

    EXPECT_EQ(candidate_text(*tree), "src " + kpar_url() + "/");
    // No project files are served beneath the archive's URL, so the tree form is ruled out.
    EXPECT_TRUE(tree->probe_definitely_invalid());
    EXPECT_EQ(candidate_text(*archive), "kpar " + kpar_url());
    EXPECT_FALSE(archive->probe_definitely_invalid());
    EXPECT_EQ(archive->read_info().value()->name, "demo");
    EXPECT_EQ(read_all(archive->read_source("src/a.sysml").value()), source_text);
}

TEST_F(HttpResolverServedTest, ASourceTreeUrlYieldsTheTreeThenAnArchiveThatCannotBeRead) {
    HttpCandidates candidates = candidates_of(src_url());
    auto tree = candidates.next();
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(candidate_text(*tree), "src " + src_url());
    // The first candidate is probed and read before the second is requested, so stepping works
    // between reads.
    EXPECT_FALSE(tree->probe_definitely_invalid());
    EXPECT_EQ(tree->read_project().value().first->name, "demo");

    auto archive = candidates.next();
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(candidate_text(*archive), "kpar " + server->url("/p"));
    // The probe does not rule out an archive it fails to read, so a false result here does not
    // mean the candidate is usable; reading it is what settles that.
    EXPECT_FALSE(archive->probe_definitely_invalid());
    auto failure = archive->read_project();
    ASSERT_FALSE(failure.has_value());
    // The server redirects `/p` to its directory listing, which is no archive.
    EXPECT_TRUE(std::holds_alternative<HttpProjectError::KparDownloaded>(failure.error().variant()));
    EXPECT_TRUE(failure.error().message().starts_with("failed to parse zip archive `")) << failure.error().message();
}

} // namespace
} // namespace bundra::resolve
