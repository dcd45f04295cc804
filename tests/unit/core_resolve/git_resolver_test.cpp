/*
 * Checks which IRIs `GitResolver` accepts and when its candidates touch the disk. The first test
 * compares answers and candidates as text, using a table of schemes. The second clones a local
 * bare repository and counts temporary directories before, during and after the candidates' lives.
 * Resolving picks by scheme alone; the URL is parsed when a candidate is made, and cloning waits
 * for the first read.
 */
#include "core/resolve/git_resolver.hpp"

#include "scripted_resolver.hpp"
#include "usage_fixtures.hpp"

#include "tests/unit/core_project/project_test_support.hpp"

#include "platform/fs/fs_ops.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bundra::resolve {
namespace {

using namespace resolve_test;
using project_test::ScopedTmpdir;

// The answer's text, then the candidate: "git " and the repository URL, or "error: " and the
// failure's chain.
std::vector<std::string> resolution_texts(const ResolvableUsage& usage) {
    auto answer = GitResolver{}.resolve(usage);
    std::vector<std::string> texts{answer_text(*answer)};
    if (auto* candidates = answer->candidates()) {
        // A candidate is itself a result, so a URL that git parsing rejects appears here as an
        // "error: " line under an answer that still says "Resolved".
        for (const auto& candidate : drain_candidates(*candidates))
            texts.push_back(candidate ? "git " + candidate->url().display()
                                      : "error: " + platform::format_error_chain(candidate.error()));
    }
    return texts;
}

TEST(GitResolver, AcceptsTheGitCompatibleSchemesInAnyCase) {
    // Set up before anything is resolved, so that directories left by the candidates below are
    // counted at the end.
    ScopedTmpdir tmp;
    struct Case {
        ResolvableUsage usage;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {iri_usage("https://example.org/demo.git"), {"Resolved", "git https://example.org/demo.git"}},
        {iri_usage("http://example.org/demo.git", "1.0"), {"Resolved", "git http://example.org/demo.git"}},
        {iri_usage("ssh://git@example.org/demo.git"), {"Resolved", "git ssh://git@example.org/demo.git"}},
        {iri_usage("file:///srv/demo.git"), {"Resolved", "git file:///srv/demo.git"}},
        {iri_usage("git+https://example.org/demo.git"), {"Resolved", "git https://example.org/demo.git"}},
        {iri_usage("git+ssh://git@example.org/demo.git"), {"Resolved", "git ssh://git@example.org/demo.git"}},
        {iri_usage("git+file:///srv/demo.git"), {"Resolved", "git file:///srv/demo.git"}},
        // A scheme in capitals passes the check, and the git URL parser decides, as git does; only
        // a lower-case prefix is dropped.
        {iri_usage("HTTPS://example.org/demo.git"),
         {"Resolved", "error: failed to parse git URL `HTTPS://example.org/demo.git`: unsupported URL scheme `HTTPS`"}},
        {iri_usage("GIT+https://example.org/demo.git"),
         {"Resolved",
          "error: failed to parse git URL `GIT+https://example.org/demo.git`: unsupported URL scheme `GIT+https`"}},
        {iri_usage("git://example.org/demo.git"),
         {"UnsupportedUsageType: url scheme `git` of IRI `git://example.org/demo.git` is not known to be "
          "git-compatible"}},
        {iri_usage("urn:kpar:demo"),
         {"UnsupportedUsageType: url scheme `urn` of IRI `urn:kpar:demo` is not known to be git-compatible"}},
        {dir_usage("lib", "acme", "demo", "/w"), {"UnsupportedUsageType: not a git usage"}},
        {kpar_usage("demo.kpar", "acme", "demo"), {"UnsupportedUsageType: not a git usage"}},
        {unknown_usage(), {"UnsupportedUsageType: unrecognized usage with `mystery`"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolution_texts(c.usage), c.texts) << c.usage.display();
    // Resolving never clones, and no candidate outlives its directory.
    EXPECT_EQ(tmp.leftovers(), 0u);
}

// Each candidate clones into a directory of its own on first read and removes it when dropped.
TEST(GitResolver, EachCandidateClonesIntoItsOwnDirectoryOnFirstRead) {
    // Created before `ScopedTmpdir`, so the fixture's own tree and repository stay out of the
    // leftover counts.
    const platform::fs::TempDir work = platform::fs::TempDir::create().value();
    const std::string tree = platform::fs::join(work.path(), "tree");
    project_test::write_project(tree);
    const std::string repository = project_test::bare_repository_of(tree, platform::fs::join(work.path(), "r.git"));
    ScopedTmpdir tmp;
    {
        // `next()` gives an optional holding a result, hence the two `value()` calls. The
        // candidate is taken out of the temporary answer and has to work after that answer is
        // gone.
        auto first = GitResolver{}.resolve(iri_usage("git+" + repository))->candidates()->next().value().value();
        auto second = GitResolver{}.resolve(iri_usage(repository))->candidates()->next().value().value();
        // Both usages name the same repository, with and without the prefix, yet the candidates
        // must not share a clone: dropping one would delete the other's files.
        EXPECT_NE(first.project().project_path, second.project().project_path);
        EXPECT_EQ(tmp.leftovers(), 2u);
        // The directory exists from the moment the candidate does, but it holds no `.git` until
        // something is read.
        EXPECT_FALSE(platform::fs::fs_is_dir(platform::fs::join(first.project().project_path, ".git")).value());

        // This read triggers the clone, after which the project's files lie directly under
        // `project_path`.
        auto files = first.read_project();
        ASSERT_TRUE(files.has_value()) << files.error().message();
        EXPECT_EQ(files->first->name, "demo");
        EXPECT_EQ(platform::fs::fs_read(platform::fs::join(first.project().project_path, "src/a.sysml")).value(),
                  project_test::source_text);
    }
    // Leaving the block destroys both candidates; the second was never read, and its empty
    // directory goes too.
    EXPECT_EQ(tmp.leftovers(), 0u);
}

} // namespace
} // namespace bundra::resolve
