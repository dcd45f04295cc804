#include "core/resolve/git_resolver.hpp"
#include "core/solve/candidate_fetch.hpp"

#include "tests/unit/core_project/project_test_support.hpp"
#include "tests/unit/core_solve/usages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace bundra::solve {
namespace {

// A project fetched with git names local `file:` usages; resolving them would pull a directory
// or repository of this machine into the lock. The fetch fails before any of them is asked for.
TEST(DownloadedCandidateUsages, LocalResourcesAreRefused) {
    using project_test::write_file;
    const platform::fs::TempDir work = platform::fs::TempDir::create().value();
    for (const std::string resource : {"file:///etc/secret-project", "git+file:///srv/private.git"}) {
        const std::string tree = platform::fs::join(work.path(), "tree");
        std::filesystem::remove_all(tree);
        write_file(tree, ".project.json",
                   R"({"name":"demo","publisher":"acme","version":"1.0.0","usage":[{"resource":")" + resource +
                       R"("}]})");
        write_file(tree, ".meta.json", R"({"index":{},"created":"2024-01-01T00:00:00Z"})");
        const std::string bare = platform::fs::join(work.path(), "repo.git");
        std::filesystem::remove_all(bare);
        const std::string url = project_test::bare_repository_of(tree, bare);

        resolve::GitResolver resolver;
        CandidateCache<project::GitProject> cache;
        auto fetched = solver_fetch_candidates(resolver, cache, testing::uses(url));
        ASSERT_FALSE(fetched.has_value()) << resource;
        EXPECT_EQ(fetched.error().message(), "usage IRI `" + url + "` resolved to an error");
        ASSERT_NE(fetched.error().source(), nullptr);
        EXPECT_EQ(fetched.error().source()->message(),
                  "a downloaded project may not use the local resource `" + resource + "`");
        EXPECT_TRUE(cache.empty());
        std::filesystem::remove_all(tree + "/.git");
    }
}

} // namespace
} // namespace bundra::solve
