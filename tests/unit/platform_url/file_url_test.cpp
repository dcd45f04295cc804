#include "platform/url/file_url.hpp"

#include <gtest/gtest.h>

namespace platform::url {
namespace {

TEST(FileUrl, FromAbsolutePath) {
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/a b/\xC3\xBC#%?", "file:///tmp/a%20b/%C3%BC%23%25%3F"},
        {"/", "file:///"},
        {"/a//b/./c/", "file:///a/b/c"},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        const auto url = url_from_file_path(path);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->href(), expected);
        EXPECT_EQ(url_to_file_path(*url), std::string(path) == "/a//b/./c/" ? "/a/b/c" : path);
    }
    EXPECT_EQ(url_from_file_path("relative/x"), std::nullopt);
    EXPECT_EQ(url_from_file_path(""), std::nullopt);
    EXPECT_EQ(url_from_file_path("/a/../b"), std::nullopt);
}

TEST(FileUrl, ToLocalPath) {
    const auto path_of = [](const char* text) { return url_to_file_path(*Url::parse(text)); };
    EXPECT_EQ(path_of("file://localhost/a%20b"), "/a b");
    EXPECT_EQ(path_of("file:///a%20b"), "/a b");
    EXPECT_EQ(path_of("file:///%FF"), "/\xFF"); // bytes; the caller decides about UTF-8
    EXPECT_EQ(path_of("file:///"), "/");
    EXPECT_EQ(path_of("file://server/x"), std::nullopt);
    EXPECT_EQ(path_of("file:///a%00b"), std::nullopt);
    EXPECT_EQ(path_of("https://h/x"), std::nullopt);
}

} // namespace
} // namespace platform::url
