/*
 * Checks the rules that keep paths within bounds, first on plain text and then on a real directory
 * tree with a symlink. The textual part joins a relative path to a project directory and expresses
 * one absolute path relative to another. The confinement part resolves links before judging, so a
 * path that looks inside can still be refused. Many expectations fold success and failure into one
 * string, either the resulting path or the error message.
 */
#include "core/model/local_src_absolute_path.hpp"
#include "core/project/path_confinement.hpp"
#include "core/project/project_relative_path.hpp"
#include "core/project/relative_path_between.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/fs/temp_dir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace bundra::project {
namespace {

namespace fs = platform::fs;

TEST(ProjectPathRules, AbsolutePathStaysUnderTheProjectDirectory) {
    // The test creates none of these paths, so the results follow from the text alone. ".." may
    // cancel an earlier component but not climb past /p: "a/../../b" goes to depth 1, 0, then -1
    // and is refused. A backslash is an ordinary character, not a separator.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a/b.sysml", "/p/a/b.sysml"},
        {"./a//b/", "/p/a/b"},
        {"a/../b", "/p/b"},
        {"a/..", "/p"},
        {"", "/p"},
        {".", "/p"},
        {"a\\b", "/p/a\\b"},
        {"..", "path `..` is unsafe: path attempts to escape original path"},
        {"a/../../b", "path `a/../../b` is unsafe: path attempts to escape original path"},
        {"/etc/x", "path `/etc/x` is absolute"},
    };
    for (const auto& [relative, expected] : cases) {
        const auto resolved = model::local_src_absolute_path("/p", relative);
        EXPECT_EQ(resolved ? *resolved : resolved.error().message(), expected) << relative;
    }
}

TEST(ProjectPathRules, RelativePathBetweenClimbsOutOfTheRoot) {
    // From /w/app/sub the shared part is /w, so two levels are climbed, giving "../../libs/a".
    // Equal paths give "." and not an empty string.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/w", "libs/a"},   {"/w/app", "../libs/a"}, {"/w/app/sub", "../../libs/a"},
        {"/w/libs/a", "."}, {"/", "w/libs/a"},
    };
    for (const auto& [root, expected] : cases)
        EXPECT_EQ(relative_path_between("/w/libs/a", root).value(), expected);
    EXPECT_EQ(relative_path_between("/w/libs/a", "w").error().message(),
              "unable to relativize path `/w/libs/a` with respect to `w`");
}

// Builds two sibling directories, allowed and other, plus a link inside allowed that leads to
// other: its text lies within the allowed directory, its target does not.
class ConfinementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::fs_create_dir_all(inside_));
        ASSERT_TRUE(fs::fs_create_dir_all(outside_));
        ASSERT_EQ(::symlink(outside_.c_str(), fs::join(inside_, "link").c_str()), 0);
    }
    // V is the outcome the caller expects; an error or another kind becomes a distinct string, so
    // the comparison fails readably. The compile-time branch is needed because Resolved carries a
    // path and the others a message.
    template <class V>
    static std::string text_of(const ConfinementResult& result) {
        if (!result) return "error: " + result.error().message();
        const auto* outcome = std::get_if<V>(&result->outcome);
        if (!outcome) return "other outcome";
        if constexpr (std::is_same_v<V, ConfinementOutcome::Resolved>)
            return outcome->path;
        else
            return outcome->message;
    }

    fs::TempDir dir_ = fs::TempDir::create().value();
    // Canonicalised because the temporary directory may itself lie behind a symlink, and results
    // are compared in canonical form. Members initialise in declaration order, so dir_ must come
    // first and root_ before the two paths built from it.
    std::string root_ = fs::fs_canonicalize(dir_.path()).value();
    std::string inside_ = fs::join(root_, "allowed");
    std::string outside_ = fs::join(root_, "other");
};

TEST_F(ConfinementTest, PathsAreJudgedByTheirCanonicalForm) {
    using Resolved = ConfinementOutcome::Resolved;
    using Unresolvable = ConfinementOutcome::Unresolvable;
    const std::vector<std::string> allowed = {inside_};
    // No list means no restriction, and even a path that does not exist is returned. An empty
    // list, tested below, is the opposite: it allows nothing.
    EXPECT_EQ(text_of<Resolved>(path_confinement_check(std::nullopt, "/no/such/path")), "/no/such/path");
    EXPECT_EQ(text_of<Resolved>(path_confinement_check(allowed, inside_)), inside_);
    EXPECT_EQ(text_of<Unresolvable>(path_confinement_check(allowed, fs::join(inside_, "link"))),
              "refusing to resolve path `" + fs::join(inside_, "link") +
                  "`, is not inside in any of the allowed directories\n" + inside_);
    EXPECT_EQ(text_of<Unresolvable>(path_confinement_check(std::vector<std::string>{}, inside_)),
              "refusing to resolve path `" + inside_ + "`, is not inside in any of the allowed directories\n");

    EXPECT_EQ(text_of<Resolved>(resolve_confined_path(allowed, inside_, "../allowed/.")), inside_);
    EXPECT_EQ(text_of<ConfinementOutcome::NotFound>(resolve_confined_path(allowed, inside_, "missing")),
              "path `" + fs::join(inside_, "missing") + "` does not exist");
    // The first 26 characters are exactly the fixed start of the message, up to and including the
    // backquote.
    EXPECT_EQ(text_of<Unresolvable>(resolve_confined_path(allowed, inside_, "link")).substr(0, 26),
              "refusing to resolve path `");
}

TEST_F(ConfinementTest, UserPathsBecomeProjectRelative) {
    ASSERT_TRUE(fs::fs_create_dir_all(fs::join(inside_, "src")));
    // The target file need not exist, as src/new.sysml shows, and the project directory itself
    // becomes an empty path. The link case is refused although its text begins with the project
    // directory.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {fs::join(inside_, "src/new.sysml"), "src/new.sysml"},
        {inside_, ""},
        {"/tmp/x", "path `/tmp/x`\n  is outside the project directory"},
        {fs::join(inside_, "link/escaped.sysml"),
         "path `" + fs::join(inside_, "link/escaped.sysml") + "`\n  is outside the project directory"},
        {"", "path ``\n  is outside the project directory"},
    };
    for (const auto& [user_path, expected] : cases) {
        const auto relative = make_path_absolute(inside_, user_path);
        EXPECT_EQ(relative ? *relative : relative.error().message(), expected) << user_path;
    }
    // Only allowed/link exists and resolves to other; the absent tail "a/b" is appended unchanged.
    EXPECT_EQ(canonicalize_existing_prefix(fs::join(inside_, "link/a/b")), fs::join(outside_, "a/b"));
}

} // namespace
} // namespace bundra::project
