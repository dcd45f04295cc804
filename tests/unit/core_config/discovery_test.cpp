/*
 * Checks the walk that looks for a project or workspace root from a start path up through its
 * parents. Each test builds a small directory tree, calls discover_project or discover_workspace,
 * and compares the root found or the error. Finding nothing is a success that holds no value,
 * which differs from a failed walk. Several tests also compare the debug log, because it shows
 * which directories were visited and when a relative path was made canonical. MarkerCase rows are
 * shared by the project and workspace tests so that both follow the same file rules.
 */
#include "core/config/discovery.hpp"

#include "tests/unit/core_config/file_tree.hpp"

#include "platform/fs/path.hpp"
#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <sys/stat.h>

#include <functional>
#include <vector>

namespace bundra::config {
namespace {

using testing::FileTree;
using testing::ScopedCurrentDir;

// The project root found from `start`; a failure fails the test.
std::optional<std::string> project_root(std::string_view start) {
    // Folds a failed walk into an empty result after recording the failure, so callers need to
    // compare just one optional.
    auto project = discover_project(start);
    EXPECT_TRUE(project) << start << ": " << project.error().message();
    return project ? *project : std::nullopt;
}

constexpr const char* kWorkspaceJson = R"({"projects": [{"path": "proj", "iris": ["urn:kpar:proj"]}]})";

// Records what discovery logs at Debug and above.
struct CapturedLog {
    std::shared_ptr<platform::log::CaptureLogger> logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scope{logger, platform::log::LevelFilter::Debug};

    std::vector<std::string> discover_records() const {
        std::vector<std::string> out;
        for (const auto& entry : logger->entries()) {
            // Checked ahead of the target filter, so a record at another level from any captured
            // target fails the test.
            EXPECT_EQ(entry.level, platform::log::Level::Debug);
            if (entry.target == "bundra_core::discover") out.push_back(entry.message);
        }
        return out;
    }
};

TEST(Discovery, FindsProjectAndWorkspaceAboveANestedDirectory) {
    FileTree tree;
    tree.write("ws/.workspace.json", kWorkspaceJson);
    tree.write("ws/proj/.project.json", "{}");
    // The start lies two levels below the project and three below the workspace, so the walk has
    // to pass directories without markers.
    const std::string start = tree.mkdir("ws/proj/src/deep");
    CapturedLog log;

    const auto project = discover_project(start);
    ASSERT_TRUE(project) << project.error().message();
    EXPECT_EQ(*project, tree.path("ws/proj"));
    const auto workspace = discover_workspace(start);
    ASSERT_TRUE(workspace) << workspace.error().message();
    ASSERT_TRUE(*workspace);
    EXPECT_EQ((*workspace)->root, tree.path("ws"));
    ASSERT_EQ((*workspace)->info.projects.size(), 1u);
    EXPECT_EQ((*workspace)->info.projects[0].iris[0].as_str(), "urn:kpar:proj");

    // The start directory has no `checking in` record of its own; the `trying to discover` line
    // stands for it. The project walk ends at `ws/proj`, while the workspace walk passes through
    // it, since a project marker does not make a workspace root.
    EXPECT_EQ(log.discover_records(), (std::vector<std::string>{
                                          "trying to discover project in `" + start + "`",
                                          "discover: checking in `" + tree.path("ws/proj/src") + "`",
                                          "discover: checking in `" + tree.path("ws/proj") + "`",
                                          "discover: found in `" + tree.path("ws/proj") + "`",
                                          "trying to discover workspace in `" + start + "`",
                                          "discover: checking in `" + tree.path("ws/proj/src") + "`",
                                          "discover: checking in `" + tree.path("ws/proj") + "`",
                                          "discover: checking in `" + tree.path("ws") + "`",
                                          "discover: found in `" + tree.path("ws") + "`",
                                      }));
}

TEST(Discovery, OutsideAnyProjectFindsNothing) {
    FileTree tree;
    const std::string start = tree.mkdir("plain/dir");
    CapturedLog log;
    const auto project = discover_project(start);
    ASSERT_TRUE(project) << project.error().message();
    EXPECT_EQ(*project, std::nullopt);
    const auto workspace = discover_workspace(start);
    ASSERT_TRUE(workspace) << workspace.error().message();
    EXPECT_FALSE(*workspace);
    const auto records = log.discover_records();
    EXPECT_EQ(records.back(), "discover: not found");
    // The walk goes up to the file system root before it gives up, so this test needs the
    // directories above the tree to be free of markers.
    EXPECT_EQ(records[records.size() - 2], "discover: checking in `/`");
}

// What a marker's name in `outer/inner` may lead to, links followed: only a regular file makes
// `inner` a root; anything else lets the walk go on to `outer`, a real root of either kind, just as
// a real directory of that name does; a loop of links fails the walk with the metadata error.
struct MarkerCase {
    const char* name;
    // Makes the name `marker` in `outer/inner`; a regular file it leads to holds `content`.
    std::function<void(const FileTree&, const std::string& marker, std::string_view content)> make;
    const char* found; // "inner", "outer", or "error"
};

std::vector<MarkerCase> marker_cases() {
    // Returns a maker that links the marker to the target. The target is captured by value because
    // the maker is stored in the table and runs after this call has ended.
    const auto link_to = [](std::string target) {
        return [target](const FileTree& t, const std::string& marker, std::string_view) {
            t.mkdir("outer/inner");
            // An absolute target such as `/dev/null` is used as it is; any other is placed under
            // the tree's root, so `missing.json` names a file there that nobody creates.
            t.symlink(target.starts_with("/") ? target : t.path(target), "outer/inner/" + marker);
        };
    };
    // Opening a FIFO for reading blocks while it has no writer, so discovery has to find out the
    // file type without opening it.
    const auto fifo = [](const FileTree& t, const std::string& marker, std::string_view) {
        t.mkdir("outer/inner");
        ASSERT_EQ(::mkfifo(t.path("pipe").c_str(), 0600), 0);
        t.symlink(t.path("pipe"), "outer/inner/" + marker);
    };
    return {
        {"a regular file",
         [](const FileTree& t, const std::string& m, std::string_view content) {
             t.write("outer/inner/" + m, content);
         },
         "inner"},
        {"a directory", [](const FileTree& t, const std::string& m, std::string_view) { t.mkdir("outer/inner/" + m); },
         "outer"},
        {"a link to a regular file",
         [link_to](const FileTree& t, const std::string& m, std::string_view content) {
             // The link and its target lie in the same directory; the marker counts because what
             // it leads to is a regular file.
             t.write("outer/inner/real.json", content);
             link_to("outer/inner/real.json")(t, m, content);
         },
         "inner"},
        {"a dangling link", link_to("missing.json"), "outer"},
        {"a link to a directory",
         [link_to](const FileTree& t, const std::string& m, std::string_view content) {
             t.mkdir("a-dir");
             link_to("a-dir")(t, m, content);
         },
         "outer"},
        {"a link to the null device", link_to("/dev/null"), "outer"},
        {"a link to a FIFO", fifo, "outer"},
        {"a loop of links",
         [](const FileTree& t, const std::string& m, std::string_view) {
             t.mkdir("outer/inner");
             // `loop-b` does not exist yet at this point, which is fine since a symbolic link may
             // name a missing target. With the next line the two links point at each other, and
             // following either never reaches a file.
             t.symlink(t.path("loop-b"), "loop-a");
             t.symlink(t.path("loop-a"), "loop-b");
             t.symlink(t.path("loop-a"), "outer/inner/" + m);
         },
         "error"},
    };
}

TEST(Discovery, AProjectMarkerIsARegularFileLinksFollowed) {
    // Either file name marks a project root on its own, so the whole table runs once for each.
    for (const char* marker : {".project.json", ".meta.json"}) {
        for (const MarkerCase& c : marker_cases()) {
            SCOPED_TRACE(fmt::format("{} as {}", marker, c.name));
            // A new tree for each case keeps the links and files of one row from affecting the
            // next.
            FileTree tree;
            // Gives the walk a real root one level up. Had `outer` no marker, a skipped `inner`
            // could not be told from a walk that stopped there.
            tree.write(std::string("outer/") + marker, "{}");
            c.make(tree, marker, "{}");
            const auto project = discover_project(tree.path("outer/inner"));
            // The string_view makes this a comparison of text; `==` on two `const char*` would
            // compare addresses.
            if (std::string_view(c.found) == "error") {
                ASSERT_FALSE(project);
                // The error names the directory being tested, not the loop's links. The number 40
                // is Linux's value for too many symbolic links.
                EXPECT_EQ(project.error().message(),
                          fmt::format("failed to get metadata to determine if\n  `{}/{}` is a regular file:\n  "
                                      "Too many levels of symbolic links (os error 40)",
                                      tree.path("outer/inner"), marker));
                continue;
            }
            ASSERT_TRUE(project) << project.error().message();
            EXPECT_EQ(*project, std::optional<std::string>(
                                    tree.path(std::string_view(c.found) == "inner" ? "outer/inner" : "outer")));
        }
    }
}

// `.project.json` no marker but `.meta.json` one: the directory is a root all the same.
TEST(Discovery, AMetaFileMakesARootBesideAProjectFileThatIsNone) {
    FileTree tree;
    tree.write("outer/.project.json", "{}");
    tree.mkdir("a-dir");
    tree.mkdir("outer/inner");
    // The name `.project.json` is present but leads to a directory, so it is no marker. The walk
    // must still try `.meta.json` here before it goes up to `outer`, which is a valid root too.
    tree.symlink(tree.path("a-dir"), "outer/inner/.project.json");
    tree.write("outer/inner/.meta.json", "{}");
    EXPECT_EQ(project_root(tree.path("outer/inner")), std::optional<std::string>(tree.path("outer/inner")));
}

TEST(Discovery, AWorkspaceMarkerIsARegularFileLinksFollowed) {
    for (const MarkerCase& c : marker_cases()) {
        SCOPED_TRACE(c.name);
        FileTree tree;
        // A workspace file that is found is also parsed, so the fallback and the marker both hold
        // real workspace JSON.
        tree.write("outer/.workspace.json", kWorkspaceJson);
        c.make(tree, ".workspace.json", kWorkspaceJson);
        const auto workspace = discover_workspace(tree.path("outer/inner"));
        if (std::string_view(c.found) == "error") {
            ASSERT_FALSE(workspace);
            // The workspace error wraps the file system error, so the path and the failed
            // operation are read through io_error().
            EXPECT_EQ(workspace.error().kind(), WorkspaceFileError::Kind::Io);
            EXPECT_EQ(workspace.error().io_error()->kind(), platform::fs::FsIoError::Kind::IsFile);
            EXPECT_EQ(workspace.error().io_error()->path(), tree.path("outer/inner/.workspace.json"));
            continue;
        }
        ASSERT_TRUE(workspace) << workspace.error().message();
        ASSERT_TRUE(*workspace);
        EXPECT_EQ((*workspace)->root, tree.path(std::string_view(c.found) == "inner" ? "outer/inner" : "outer"));
    }
}

// With a file as the start, the marker's path runs through something that is not a directory. That
// lookup error ends the walk; it is not taken as an absent marker, so the parent `p` is never
// tried.
TEST(Discovery, AStartPathThatIsAFileFailsWithTheMetadataError) {
    FileTree tree;
    const std::string file = tree.write("p/notes.txt", "");
    const auto project = discover_project(file);
    ASSERT_FALSE(project);
    EXPECT_EQ(project.error().kind(), platform::fs::FsIoError::Kind::IsFile);
    EXPECT_TRUE(project.error().message().starts_with("failed to get metadata to determine if\n  `" + file +
                                                      "/.project.json` is a regular file:\n  "))
        << project.error().message();

    const auto workspace = discover_workspace(file);
    ASSERT_FALSE(workspace);
    EXPECT_EQ(workspace.error().kind(), WorkspaceFileError::Kind::Io);
    EXPECT_EQ(workspace.error().io_error()->path(), file + "/.workspace.json");
}

// Unlike a start that is a file, a start that does not exist is no error: its markers are simply
// absent, and the walk goes from `p/not/there` to `p/not` to `p`.
TEST(Discovery, AMissingStartPathWalksUpThroughItsParents) {
    FileTree tree;
    tree.write("p/.meta.json", "{}");
    const auto project = discover_project(tree.path("p/not/there"));
    ASSERT_TRUE(project);
    EXPECT_EQ(*project, tree.path("p"));
}

TEST(Discovery, RelativeStartPathsAreCanonicalisedOnceAtTheirLastComponent) {
    FileTree tree;
    tree.write("p/.project.json", "{}");
    tree.mkdir("p/x/y");
    ScopedCurrentDir cwd(tree.path("p"));
    CapturedLog log;

    const auto project = discover_project("x/y");
    ASSERT_TRUE(project);
    EXPECT_EQ(*project, tree.path("p"));
    // The parent of `x` is the empty path, so `x` is made canonical and the walk goes on from the
    // parent of the result, which is `p`. From there the root is reported as an absolute path.
    EXPECT_EQ(log.discover_records(), (std::vector<std::string>{
                                          "trying to discover project in `x/y`",
                                          "discover: checking in `x`",
                                          "discover: hit empty relative path, trying to canonicalize",
                                          "discover: found in `" + tree.path("p") + "`",
                                      }));
}

// The working directory holds the marker, so the root is returned as it was spelled and no
// canonical path is needed.
TEST(Discovery, DotStaysDotWhenItIsTheRoot) {
    FileTree tree;
    tree.write("p/.project.json", "{}");
    ScopedCurrentDir cwd(tree.path("p"));
    EXPECT_EQ(project_root("."), std::optional<std::string>("."));
}

// `.` has no marker and no named parent, so it is first resolved to `p/sub`; the walk then reaches
// `p` and returns it in absolute form.
TEST(Discovery, DotInASubdirectoryGoesOnFromTheCanonicalParent) {
    FileTree tree;
    tree.write("p/.project.json", "{}");
    ScopedCurrentDir cwd(tree.mkdir("p/sub"));
    EXPECT_EQ(project_root("."), std::optional<std::string>(tree.path("p")));
}

TEST(Discovery, TheEmptyPathTestsOnlyTheWorkingDirectory) {
    FileTree tree;
    ScopedCurrentDir cwd(tree.mkdir("p"));
    CapturedLog log;
    // An empty optional means no root was found. Further down the same call gives an optional
    // holding an empty string, which means the working directory itself is the root.
    EXPECT_EQ(project_root(""), std::optional<std::string>());
    EXPECT_EQ(log.discover_records(),
              (std::vector<std::string>{"trying to discover project in ``", "discover: not found"}));

    tree.write("p/.project.json", "{}");
    EXPECT_EQ(project_root(""), std::optional<std::string>(""));
}

TEST(Discovery, AFailedCanonicalisationEndsTheWalk) {
    FileTree tree;
    // Nothing named `gone` exists here. Its parent is the empty path, so the walk needs the
    // canonical form of `gone` and cannot get it.
    ScopedCurrentDir cwd(tree.root());
    CapturedLog log;
    // The failure is logged but not returned as an error: the caller sees the same result as when
    // no project exists.
    EXPECT_EQ(project_root("gone"), std::optional<std::string>());
    const auto records = log.discover_records();
    // ASSERT stops the test here if there are fewer records, so index 2 below is in range.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[2].starts_with("discover: unable to canonicalize path `gone`: failed to canonicalize path\n"))
        << records[2];
}

TEST(Discovery, RootWithoutMarkerEndsAfterOneTest) {
    CapturedLog log;
    // `/` has no parent, so one test decides the result. That result depends on the machine, hence
    // the skip when a marker is really there.
    if (project_root("/")) GTEST_SKIP() << "this machine's root holds a project marker";
    EXPECT_EQ(log.discover_records(),
              (std::vector<std::string>{"trying to discover project in `/`", "discover: not found"}));
}

TEST(Discovery, ABrokenWorkspaceFileStopsTheSearch) {
    FileTree tree;
    tree.write(".workspace.json", kWorkspaceJson);
    // The nearer file is a regular file and so it is chosen, but its text is cut short. The valid
    // workspace above it is not used as a fallback; the parse error is returned.
    tree.write("inner/.workspace.json", "{");
    const auto workspace = discover_workspace(tree.mkdir("inner/dir"));
    ASSERT_FALSE(workspace);
    EXPECT_EQ(workspace.error().kind(), WorkspaceFileError::Kind::Deserialize);
}

TEST(Discovery, OneDirectoryCanBeBothRoots) {
    FileTree tree;
    tree.write("both/.project.json", "{}");
    // An empty project list is valid, so this file makes a workspace root. The two searches look
    // for different names and do not disturb each other.
    tree.write("both/.workspace.json", R"({"projects": []})");
    const std::string start = tree.mkdir("both/src");
    EXPECT_EQ(project_root(start), std::optional<std::string>(tree.path("both")));
    const auto workspace = discover_workspace(start);
    // The first test is for a walk without error, the second for a workspace that was found; both
    // must hold before root is read.
    ASSERT_TRUE(workspace && *workspace);
    EXPECT_EQ((*workspace)->root, tree.path("both"));
}

} // namespace
} // namespace bundra::config
