/*
 * Exercises the steps that turn source patterns into model files: walking directories, expanding
 * globs, recording missing sources, removing excluded files, and sorting paths. The fixture builds
 * a workspace with hidden, ignored, linked and oddly cased files and makes it the current
 * directory, because the patterns are relative. Results are compared as absolute paths below its
 * canonical root.
 */
#include "modeler/common/model_sources.hpp"

#include "modeler/common/model_source_walk.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace quarve::common {
namespace {

using Files = std::vector<std::string>;
using namespace platform::fs;

// A small workspace, with the process inside it for the duration of a test.
class ModelSourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp_.emplace(TempDir::create().value());
        // Canonical, because the temporary directory may itself lie behind a symbolic link and the
        // expected paths are built from this root.
        root_ = fs_canonicalize(tmp_->path()).value();
        for (const char* file : {"c.sysml", "x.SYSML", ".b.sysml", ".hidden/a.sysml", "sub/d.kerml", "sub/notes.txt",
                                 "build/e.sysml", "ab/b/f.sysml", "gen/g.sysml"}) {
            const std::string path = root_ + "/" + file;
            ASSERT_TRUE(fs_create_dir_all(std::string(parent(path).value())).has_value());
            ASSERT_TRUE(fs_write(path, "package P;").has_value());
        }
        // `c.sysml` is still expected from the walks below, so this ignore file must have no
        // effect.
        ASSERT_TRUE(fs_write(root_ + "/.gitignore", "c.sysml\n").has_value());
        // Points to a file that is also collected, so resolving links would merge the two entries
        // into one.
        ASSERT_EQ(::symlink("c.sysml", (root_ + "/link.sysml").c_str()), 0);
        previous_cwd_ = fs_current_dir().value();
        ASSERT_EQ(::chdir(root_.c_str()), 0);
    }
    // Runs before the fixture's members are destroyed, so the process has left the directory by
    // the time `tmp_` goes.
    void TearDown() override { ASSERT_EQ(::chdir(previous_cwd_.c_str()), 0); }

    Files under_root(std::initializer_list<const char*> names) const {
        Files files;
        for (const char* name : names)
            files.push_back(root_ + "/" + name);
        return files;
    }
    // Sorts and removes duplicates as part of the result, and drops the list of missing sources,
    // which MissingSources checks on its own.
    Files collect(const Files& patterns, const SourceOrigin& origin = SourceOrigin::positional()) {
        std::vector<MissingSource> missing;
        auto files = collect_source_patterns(patterns, origin, missing).value();
        sort_unique_paths(files);
        return files;
    }
    std::string collect_error(const Files& patterns) {
        std::vector<MissingSource> missing;
        auto files = collect_source_patterns(patterns, SourceOrigin::positional(), missing);
        EXPECT_FALSE(files.has_value());
        return files ? "" : files.error().message();
    }

    std::optional<TempDir> tmp_;
    std::string root_;
    std::string previous_cwd_;
};

TEST_F(ModelSourcesTest, DirectoryWalkSkipsHiddenAndKeepsLinksAsWalked) {
    Files files;
    ASSERT_TRUE(collect_model_files_in_dir(root_, files).has_value());
    sort_unique_paths(files);
    EXPECT_EQ(files,
              under_root({"ab/b/f.sysml", "build/e.sysml", "c.sysml", "gen/g.sysml", "link.sysml", "sub/d.kerml"}));
    // Hidden names are skipped only while walking; one that is named outright is used.
    EXPECT_EQ(collect({".hidden"}), under_root({".hidden/a.sysml"}));
    // The walk does not pick up the upper-case extension, but a file given by name is taken
    // regardless.
    EXPECT_EQ(collect({"x.SYSML"}), under_root({"x.SYSML"}));
}

TEST_F(ModelSourcesTest, GlobsWalkOnlyWhereTheyCanMatch) {
    EXPECT_EQ(collect({"*.sysml"}), under_root({"c.sysml", "link.sysml"})); // a leading star skips dot-names
    EXPECT_EQ(collect({"sub/*.kerml"}), under_root({"sub/d.kerml"}));
    EXPECT_EQ(collect({"**/*.kerml", "sub/d.kerml"}), under_root({"sub/d.kerml"}));
    // Each star covers exactly one segment, so only a file two directories down can match.
    EXPECT_EQ(collect({"a*/*/*.sysml"}), under_root({"ab/b/f.sysml"}));
}

TEST_F(ModelSourcesTest, MissingSources) {
    // A missing positional pattern fails the whole call, even though `c.sysml` exists.
    EXPECT_EQ(collect_error({"c.sysml", "missing.sysml"}),
              "failed to canonicalize positional pattern missing.sysml: No such file or directory (os error 2)");
    // For a glob the missing part is its base directory, so the message names `nodir/` and not the
    // pattern.
    EXPECT_EQ(collect_error({"nodir/*.sysml"}),
              "failed to canonicalize positional pattern nodir/: No such file or directory (os error 2)");
    // The first 29 characters end at the colon; the pattern is shown quoted, with its backslash
    // doubled.
    EXPECT_EQ(collect_error({"a\\q*"}).substr(0, 29), "invalid glob pattern \"a\\\\q*\":");

    std::vector<MissingSource> missing;
    // With an include origin, a missing entry is recorded and the remaining patterns are still
    // collected.
    const auto files = collect_source_patterns({"missing.sysml", "c.sysml"}, SourceOrigin::include_setting(), missing);
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(*files, under_root({"c.sysml"}));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].origin_text, "`include` entry missing.sysml from --include / quarve.include setting");
    EXPECT_EQ(SourceOrigin::config_file("/p/quarve.toml").describe("a"), "`include` entry a from /p/quarve.toml");
}

TEST_F(ModelSourcesTest, ExcludesRemoveWholeSegments) {
    const Files all = collect({"."});
    const struct {
        Files patterns;
        Files removed;
    } cases[] = {
        {{"build/"}, under_root({"build/e.sysml"})},
        {{"./gen"}, under_root({"gen/g.sysml"})},
        {{"b"}, under_root({"ab/b/f.sysml"})},
        {{"gen/*.sysml", "*.kerml"}, under_root({"gen/g.sysml", "sub/d.kerml"})},
        {{}, {}},
    };
    for (const auto& c : cases) {
        Files files = all;
        ASSERT_TRUE(apply_exclude_patterns(c.patterns, files).has_value());
        Files removed;
        // set_difference needs both lists sorted, so applying excludes must keep the order of the
        // files that stay.
        std::set_difference(all.begin(), all.end(), files.begin(), files.end(), std::back_inserter(removed));
        EXPECT_EQ(removed, c.removed) << (c.patterns.empty() ? "" : c.patterns[0]);
    }
}

TEST(ModelSourcePaths, SortAndJoin) {
    // The first and last entries are the same path by component, as the doubled slash adds none,
    // so one of them goes.
    Files files{"/p/a-b.sysml", "/p/a/b.sysml", "/p//a/b.sysml"};
    sort_unique_paths(files);
    EXPECT_EQ(files, (Files{"/p/a/b.sysml", "/p/a-b.sysml"}));
    EXPECT_EQ(join_config_pattern("/p", "a.sysml"), "/p/a.sysml");
    // A tilde in a configured entry is an ordinary segment once joined, not the home directory.
    EXPECT_EQ(join_config_pattern("/p/", "~/a.sysml"), "/p/~/a.sysml");
    EXPECT_EQ(join_config_pattern("/p", "/abs.sysml"), "/abs.sysml");
    // An empty directory adds no slash, which would have made the pattern absolute.
    EXPECT_EQ(join_config_pattern("", "a.sysml"), "a.sysml");
}

TEST_F(ModelSourcesTest, CanonicalizeKeepingTheLastComponent) {
    // Only the parent has to exist. The last component is kept unresolved, so `link.sysml` does
    // not turn into `c.sysml`.
    EXPECT_EQ(canonicalize_path_keep_last("new.sysml").value(), root_ + "/new.sysml");
    EXPECT_EQ(canonicalize_path_keep_last("sub/../link.sysml").value(), root_ + "/link.sysml");
    EXPECT_EQ(canonicalize_path_keep_last("/").error(), "path / has no file name");
    EXPECT_EQ(canonicalize_path_keep_last("sub/..").error(), "path sub/.. has no file name");
    EXPECT_EQ(canonicalize_path_keep_last("nodir/x.sysml").error(),
              "failed to canonicalize parent path `nodir`: No such file or directory (os error 2)");
}

} // namespace
} // namespace quarve::common
