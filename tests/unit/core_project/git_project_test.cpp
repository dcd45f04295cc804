#include "core/project/git_project.hpp"

#include "project_test_support.hpp"

#include "core/model/project_checksum.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace bundra::project {
namespace {

using namespace project_test;

// `work` holds what the tests write themselves, while `tmp` counts what the project code leaves
// behind. `work` is declared first, so its directory exists before `tmp` does and is not counted.
class GitProjectTest : public ::testing::Test {
protected:
    platform::fs::TempDir work = platform::fs::TempDir::create().value();
    ScopedTmpdir tmp;

    // A bare repository holding whatever `fill` writes into a fresh work tree.
    template <class Fill>
    std::string repository(const std::string& name, Fill fill) {
        // The name keeps repositories of one test apart: `demo` gives the tree `demo-tree` and the
        // repository `demo.git`.
        const std::string tree = platform::fs::join(work.path(), name + "-tree");
        const std::string bare = platform::fs::join(work.path(), name + ".git");
        std::filesystem::create_directories(tree);
        fill(tree);
        return bare_repository_of(tree, bare);
    }
};

TEST_F(GitProjectTest, ClonesOnceAndReadsLikeASourceDirectory) {
    const std::string url = repository("demo", [](const std::string& tree) { write_project(tree); });
    // Counted after the repository is built, so a difference at the end can only come from the
    // project in the inner scope.
    const std::size_t baseline = tmp.leftovers();
    {
        auto project = git_project_new(url).value();
        EXPECT_EQ(project.lock_sources({}).value(), (std::vector<Source>{Source{Source::RemoteGit{url}}}));
        // Opening the project and asking for its lock sources have put no repository at the
        // project path yet.
        EXPECT_FALSE(platform::fs::fs_is_dir(platform::fs::join(project.project().project_path, ".git")).value());

        auto info = project.read_info();
        ASSERT_TRUE(info.has_value()) << info.error().message();
        EXPECT_EQ((*info)->name, "demo");
        // The second read needs no repository: the clone is reused.
        std::filesystem::remove_all(url.substr(7));
        EXPECT_EQ(project.read_version().value(), "1.0.0");
        auto source = project.read_source("src/a.sysml");
        ASSERT_TRUE(source.has_value()) << source.error().message();
        EXPECT_EQ(source->read_to_end().value(), source_text);

        // A plain directory with the same content supplies the reference: the stored checksum of a
        // git project is that of its files, in project form.
        const std::string dir = platform::fs::join(work.path(), "plain");
        write_project(dir);
        const auto expected = model::local_src_checksum_hex(model::LocalSrcProject{dir}).value().value();
        EXPECT_EQ(project.stored_checksum_hex().value(), StoredChecksum::project(expected));
    }
    EXPECT_EQ(tmp.leftovers(), baseline);
}

TEST_F(GitProjectTest, AProjectWithoutMetadataReadsAsHalfPresent) {
    const std::string url =
        repository("half", [](const std::string& tree) { write_file(tree, ".project.json", info_json); });
    auto project = git_project_new(url).value();
    auto files = project.read_project();
    ASSERT_TRUE(files.has_value()) << files.error().message();
    EXPECT_TRUE(files->first.has_value());
    EXPECT_FALSE(files->second.has_value());
    // `read_project` reports each record on its own, so one may be absent, but a checksum needs
    // both and fails.
    EXPECT_EQ(project.stored_checksum_hex().error().message(),
              "project is missing `.project.json` and/or `.meta.json` files");
}

TEST_F(GitProjectTest, LinksLeavingTheCheckoutAreRefused) {
    // The target exists and is readable, so a refusal cannot be mistaken for a missing file.
    const std::string outside = write_file(work.path(), "secret.txt", "do not read");
    const std::string url = repository("links", [&](const std::string& tree) {
        write_project(tree);
        std::filesystem::create_symlink(outside, platform::fs::join(tree, "src/leak.sysml"));
        // A relative link that resolves inside the checkout stays readable: the target decides,
        // not the fact that it is a link.
        std::filesystem::create_symlink("a.sysml", platform::fs::join(tree, "src/inside.sysml"));
    });
    auto project = git_project_new(url).value();
    auto leak = project.read_source("src/leak.sysml");
    ASSERT_FALSE(leak.has_value());
    EXPECT_EQ(leak.error().message(), "path `src/leak.sysml` is unsafe: path attempts to escape original path");
    auto inside = project.read_source("src/inside.sysml");
    ASSERT_TRUE(inside.has_value()) << inside.error().message();
    EXPECT_EQ(inside->read_to_end().value(), source_text);
    // Paths are refused for their text too, with no link involved: one climbs with `..`, the other
    // is absolute.
    EXPECT_EQ(project.read_source("../x").error().message(),
              "path `../x` is unsafe: path attempts to escape original path");
    EXPECT_EQ(project.read_source("/etc/passwd").error().message(), "path `/etc/passwd` is absolute");

    // The same rule holds for the project records, which are read by another call than sources.
    const std::string linked_info = repository("linked-info", [&](const std::string& tree) {
        std::filesystem::create_symlink(outside, platform::fs::join(tree, ".project.json"));
    });
    auto files = git_project_new(linked_info).value().read_project();
    ASSERT_FALSE(files.has_value());
    EXPECT_EQ(files.error().message(), "path `.project.json` is unsafe: path attempts to escape original path");
}

// A link to a descriptor of this process (`/proc/self/fd/N`) does not canonicalise; it is
// refused, and nothing is read from the descriptor.
TEST_F(GitProjectTest, MagicLinksAreRefusedUnread) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Six bytes wait in the pipe from the start, so any read through the link would take some of
    // them away.
    ASSERT_EQ(::write(fds[1], "stolen", 6), 6);
    // `/proc/self` means the process that follows the link, so this names the test's own
    // descriptor.
    const std::string magic = "/proc/self/fd/" + std::to_string(fds[0]);
    const std::string url = repository("magic", [&](const std::string& tree) {
        write_project(tree);
        std::filesystem::create_symlink(magic, platform::fs::join(tree, "src/stdin.sysml"));
    });
    const std::string linked_meta = repository("magic-meta", [&](const std::string& tree) {
        write_project(tree);
        std::filesystem::remove(platform::fs::join(tree, ".meta.json"));
        std::filesystem::create_symlink(magic, platform::fs::join(tree, ".meta.json"));
    });
    EXPECT_EQ(git_project_new(url).value().read_source("src/stdin.sysml").error().message(),
              "path `src/stdin.sysml` is unsafe: path attempts to escape original path");
    EXPECT_EQ(git_project_new(linked_meta).value().read_project().error().message(),
              "path `.meta.json` is unsafe: path attempts to escape original path");
    ::close(fds[1]);
    // The write end is closed before this read, so an emptied pipe would return 0 instead of
    // blocking. Getting all 6 bytes back shows that nothing was consumed.
    char buffer[16];
    EXPECT_EQ(::read(fds[0], buffer, sizeof buffer), 6);
    ::close(fds[0]);
}

TEST_F(GitProjectTest, FailuresAreReportedAndRetried) {
    // A malformed URL already fails at opening and leaves no directory, whereas a well-formed URL
    // without a repository fails only when read.
    auto bad = git_project_new("not a url");
    ASSERT_FALSE(bad.has_value());
    EXPECT_TRUE(bad.error().message().starts_with("failed to parse git URL `not a url`: ")) << bad.error().message();
    EXPECT_EQ(tmp.leftovers(), 0u);

    const std::string missing = "file://" + platform::fs::join(work.path(), "missing.git");
    auto project = git_project_new(missing).value();
    // Lock sources need no repository at all: nothing is fetched, so none can be missing.
    EXPECT_EQ(project.lock_sources({}).value(), (std::vector<Source>{Source{Source::RemoteGit{missing}}}));
    EXPECT_EQ(entry_count(project.project().project_path), 0u);
    // The second attempt has to report a failed fetch again: the first one neither counts as a
    // finished clone nor leaves something that changes the error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto info = project.read_info();
        ASSERT_FALSE(info.has_value());
        EXPECT_TRUE(info.error().message().starts_with(fmt::format("git fetch from `{}` failed: ", missing)))
            << info.error().message();
    }
}

} // namespace
} // namespace bundra::project
