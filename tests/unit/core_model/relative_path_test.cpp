/*
 * Exercises the relative path check under four modes and then the text of its errors. The modes
 * combine two permissions, one for `.` and `..` components and one for paths that name a
 * directory. Each case gives a path, a mode and the fault expected, and many paths hold several
 * faults so that the order of checking is fixed too. An accepted path comes back as a view of the
 * caller's text, while a refusal carries the path along with its kind.
 */
#include "core/model/relative_path.hpp"

#include "platform/text/debug_quote.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

using Kind = RelativePathError::Kind;

// Grants neither permission: the cases below refuse both `./a.sysml` and `src/` in this mode.
constexpr RelativePathCheckMode strict{};
constexpr RelativePathCheckMode directory{.allow_relative_components = false, .allow_directory = true};
constexpr RelativePathCheckMode relative{.allow_relative_components = true, .allow_directory = false};
constexpr RelativePathCheckMode both{.allow_relative_components = true, .allow_directory = true};

struct Case {
    std::string_view path;
    RelativePathCheckMode mode;
    std::optional<Kind> fault; // none: accepted
};

// Absolute forms win over everything else, so `c:\a.sysml` is absolute rather than a path with a
// backslash, and `//a` is absolute rather than a double slash. Between a NUL and a backslash the
// one that comes first in the text decides.
TEST(CheckUnixRelativePath, FirstFaultDecides) {
    using namespace std::string_view_literals;
    // The `sv` suffix keeps the full length of texts with an embedded NUL, which would otherwise
    // end there. An empty path is reported as a double slash in each mode tried. `C:x` passes
    // because no separator follows the colon. With directories allowed, `.` alone is accepted, yet
    // `./` still needs relative components to be allowed.
    const Case cases[] = {
        {"src/a.sysml", strict, std::nullopt},
        {"a b/ü:x.sysml", strict, std::nullopt},
        {"C:x", strict, std::nullopt},
        {"/src/a.sysml", strict, Kind::Absolute},
        {"C:/a.sysml", strict, Kind::Absolute},
        {"c:\\a.sysml", both, Kind::Absolute},
        {"\\\\server\\share\\a", strict, Kind::Absolute},
        {"\\\\?\\C:\\a", strict, Kind::Absolute},
        {"\\\\.\\pipe", strict, Kind::Absolute},
        {"//a", both, Kind::Absolute},
        {"src\\a.sysml", strict, Kind::ContainsBackslash},
        {"src//a.sysml", strict, Kind::ContainsDoubleSlash},
        {"", strict, Kind::ContainsDoubleSlash},
        {"", both, Kind::ContainsDoubleSlash},
        {"./a.sysml", strict, Kind::ContainsCurrent},
        {"../a.sysml", strict, Kind::ContainsParent},
        {"a/./b", directory, Kind::ContainsCurrent},
        {"src/", strict, Kind::DirectoryPath},
        {"src/", relative, Kind::DirectoryPath},
        {"a\0b\\c"sv, strict, Kind::ContainsNull},
        {"a\\b\0c"sv, strict, Kind::ContainsBackslash},
        {"a\0/"sv, strict, Kind::ContainsNull},
        {".", directory, std::nullopt},
        {".", strict, Kind::ContainsCurrent},
        {"src/", directory, std::nullopt},
        {"src//", directory, Kind::ContainsDoubleSlash},
        {"./", directory, Kind::ContainsCurrent},
        {"./", both, std::nullopt},
        {"a/../b", relative, std::nullopt},
        {"./a", relative, std::nullopt},
        {"../", both, std::nullopt},
        {"a//", both, Kind::ContainsDoubleSlash},
    };
    for (const Case& c : cases) {
        auto result = check_unix_relative_path(c.path, c.mode);
        const std::string shown = platform::text::debug_quote(c.path);
        if (!c.fault) {
            ASSERT_TRUE(result) << shown << ": " << result.error().message();
            // Comparing pointers, not just contents, proves that no copy was made. The result is
            // therefore valid only as long as the text passed in.
            EXPECT_EQ(result->data(), c.path.data()) << "the given text comes back: " << shown;
            EXPECT_EQ(result->size(), c.path.size()) << shown;
        } else {
            ASSERT_FALSE(result) << shown;
            EXPECT_EQ(result.error().kind(), *c.fault) << shown;
            EXPECT_EQ(result.error().path(), c.path) << "the error owns the whole text";
        }
    }
}

TEST(RelativePathError, Messages) {
    using namespace std::string_view_literals;
    // The path is shown raw except in the NUL case, where it is quoted and escaped so that the
    // character becomes visible. That case passes the length 3 explicitly, since a string built
    // from the literal alone would stop at `a`.
    const std::pair<RelativePathError, std::string_view> cases[] = {
        {{Kind::Absolute, "/a"}, "path `/a` is absolute"},
        {{Kind::ContainsBackslash, "a\\b"},
         "path `a\\b` contains a backslash `\\`;\nbackslash is not allowed in paths to preserve consistent\n"
         "interpretation across different operating systems;\nbackslash could be present because the path is "
         "Windows path"},
        {{Kind::ContainsDoubleSlash, "a//b"},
         "path `a//b` contains two consecutive\ndirectory separators `/`, which is forbidden"},
        {{Kind::ContainsCurrent, "./a"}, "path `./a` contains a forbidden relative component `.`"},
        {{Kind::ContainsParent, "../a"}, "path `../a` contains a forbidden relative component `..`"},
        {{Kind::ContainsNull, std::string("a\0b", 3)}, "path `\"a\\0b\"` contains a NULL character"},
        {{Kind::DirectoryPath, "src/"},
         "path `src/` is a directory path\n(ends with a separator `/`), but a file path was expected"},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.message(), message);
        EXPECT_EQ(error.source(), nullptr);
    }
}

} // namespace
} // namespace bundra::model
