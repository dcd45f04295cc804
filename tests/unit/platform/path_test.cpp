#include "platform/fs/path.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::fs {
namespace {

std::string show(std::string_view path) {
    std::string out;
    for (const auto& c : components(path))
        out += "[" + std::string(c.text) + "]";
    return out;
}

TEST(Path, Components) {
    const std::pair<const char*, const char*> cases[] = {
        {"a/b", "[a][b]"},
        {"/a//b/", "[/][a][b]"},
        {"./a/./b/.", "[.][a][b]"},
        {"a/../b", "[a][..][b]"},
        {"/./a", "[/][a]"},
        {"", ""},
        {".", "[.]"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(show(path), expected) << path;
}

TEST(Path, ParentAndNames) {
    EXPECT_EQ(parent("a/b").value(), "a");
    EXPECT_EQ(parent("a").value(), "");
    EXPECT_EQ(parent("/a").value(), "/");
    EXPECT_EQ(parent("a/b/").value(), "a");
    EXPECT_FALSE(parent("/").has_value());
    EXPECT_FALSE(parent("").has_value());
    EXPECT_EQ(file_name("a/b.tar.gz").value(), "b.tar.gz");
    EXPECT_EQ(extension("a/b.tar.gz").value(), "gz");
    EXPECT_EQ(file_stem("a/b.tar.gz").value(), "b.tar");
    EXPECT_FALSE(extension(".hidden").has_value());
    EXPECT_FALSE(file_name("a/..").has_value());
}

// The name is the last component as `components` splits the path, for every path, absolute or
// relative, of up to four parts drawn from the ones that split differently.
TEST(Path, FileNameIsTheLastNormalComponent) {
    const std::vector<std::string> parts = {"", ".", "..", "a", "b.c"};
    std::vector<std::string> paths = {"", "/"};
    std::vector<std::string> level = {""}; // the relative paths of one part fewer
    for (int count = 1; count <= 4; ++count) {
        std::vector<std::string> next;
        for (const std::string& path : level)
            for (const std::string& part : parts)
                next.push_back(count == 1 ? part : path + "/" + part);
        for (const std::string& path : next) {
            paths.push_back(path);
            paths.push_back("/" + path);
        }
        level = std::move(next);
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto split = components(path);
        std::optional<std::string_view> expected;
        if (!split.empty() && split.back().kind == Component::Kind::Normal) expected = split.back().text;
        EXPECT_EQ(file_name(path), expected);
    }
}

TEST(Path, OrderAndEquality) {
    EXPECT_TRUE(paths_equal("a//b/", "a/./b"));
    EXPECT_FALSE(paths_equal("./a", "a"));
    EXPECT_TRUE(compare_paths("/z", "a") < 0);       // root before anything relative
    EXPECT_TRUE(compare_paths("./a", "../a") < 0);   // `.` before `..`
    EXPECT_TRUE(compare_paths("../a", "a") < 0);     // `..` before names
    EXPECT_TRUE(compare_paths("a", "\xc3\xa9") < 0); // bytes compare unsigned
    EXPECT_TRUE(compare_paths("a", "a/b") < 0);
    EXPECT_TRUE(starts_with("/p/src/x", "/p/src"));
    EXPECT_FALSE(starts_with("/p/srcx", "/p/src"));
    EXPECT_EQ(strip_prefix("/p/src/x/y", "/p").value(), "src/x/y");
    EXPECT_FALSE(strip_prefix("/q", "/p").has_value());
    EXPECT_EQ(join("a", "b"), "a/b");
    EXPECT_EQ(join("a/", "b"), "a/b");
    EXPECT_EQ(join("a", "/b"), "/b");
    EXPECT_EQ(join("", "b"), "b");
}

} // namespace
} // namespace platform::fs
