#include "core/index/index_location.hpp"

#include <gtest/gtest.h>

namespace bundra::index {
namespace {

using Kind = IndexLocationError::Kind;

TEST(IndexLocation, PlainUrlsAreNormalised) {
    const std::pair<std::string, std::string> cases[] = {
        {"HTTP://HOST:80", "http://host/"},
        {"https://host/idx", "https://host/idx/"},
        {"https://host/idx/", "https://host/idx/"},
        {"https://host/a//", "https://host/a//"},
        {"https://host/a/b?x=1", "https://host/a/b/?x=1"},
        {"https://host/%7B", "https://host/%7B/"},
    };
    for (const auto& [text, expected] : cases) {
        auto location = parse_index_location(text);
        ASSERT_TRUE(location.has_value()) << text << ": " << location.error().message();
        EXPECT_EQ(location->text(), expected) << text;
        EXPECT_EQ(parse_index_location(location->text()).value(), *location) << text;
    }
}

TEST(IndexLocation, TemplatesKeepANormalisedPrefixAndTheSuffixAsWritten) {
    auto location = parse_index_location("https://HOST:443/api/v4/projects/7/repository/files/{path}/raw?ref=main");
    ASSERT_TRUE(location.has_value()) << location.error().message();
    const auto* parts = location->template_parts();
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->prefix, "https://host/api/v4/projects/7/repository/files/");
    EXPECT_EQ(parts->suffix, "/raw?ref=main");
    EXPECT_FALSE(parts->raw_path);
    EXPECT_EQ(location->text(), "https://host/api/v4/projects/7/repository/files/{path}/raw?ref=main");
    EXPECT_EQ(parse_index_location(location->text()).value(), *location);
    EXPECT_EQ(index_location_join(*location, "index.json").href(),
              "https://host/api/v4/projects/7/repository/files/index.json/raw?ref=main");
}

TEST(IndexLocation, JoinPutsAFileDirectlyUnderThePlainLocation) {
    EXPECT_EQ(index_location_join(parse_index_location("https://host").value(), "index.json").href(),
              "https://host/index.json");
    EXPECT_EQ(index_location_join(parse_index_location("https://host/idx?x=1").value(), "index.json").href(),
              "https://host/idx/index.json?x=1");
}

TEST(IndexLocation, RefusalsNameTheRedactedInput) {
    struct Case {
        std::string text;
        Kind kind;
        std::string message;
    };
    const std::string supported = ";\nsupported placeholders: `{path}` (percent-encoded, `/` becomes `%2F`) and\n"
                                  "`{path_raw}` (literal `/` separators)";
    const Case cases[] = {
        {"host/index", Kind::RelativeUrl,
         "index URL `host/index` is relative;\nindex locations must be absolute HTTP(S) URLs"},
        {"ftp://host/", Kind::UnsupportedScheme,
         "index URL `ftp://host/` uses scheme `ftp`;\nonly `http` and `https` are supported"},
        {"https://user:secret@host/", Kind::Userinfo,
         "index URL `https://<redacted>@host/` includes username or password;\nURL userinfo is not allowed"},
        {"https://host/#", Kind::Fragment,
         "index URL `https://host/#` includes a `#` fragment;\nfragments are never sent to the server and are not "
         "allowed in index locations"},
        {"https://host/%7bPATH_raw%7D", Kind::PreEncodedPlaceholder,
         "index URL `https://host/%7bPATH_raw%7D` contains `%7B`/`%7D` (percent-encoded braces);\ndid you mean a "
         "`{path}` template? Placeholders must be written\nliterally, e.g. `.../repository/files/{path}/raw?ref=main`"},
        {"https://host:99999/", Kind::InvalidUrl, "invalid index URL `https://host:99999/`"},
        {"https://host/{PATH}", Kind::UnknownPlaceholder,
         "index URL template `https://host/{PATH}` contains unknown placeholder `{PATH}` (did you mean `{path}`?)" +
             supported},
        {"https://host/{}", Kind::UnknownPlaceholder,
         "index URL template `https://host/{}` contains unknown placeholder `{}`" + supported},
        {"https://host/{ver}", Kind::UnknownPlaceholder,
         "index URL template `https://host/{ver}` contains unknown placeholder `{ver}`" + supported},
        {"https://host/{Path_Raw}", Kind::UnknownPlaceholder,
         "index URL template `https://host/{Path_Raw}` contains unknown placeholder `{Path_Raw}` (did you mean "
         "`{path_raw}`?)" +
             supported},
        // The first problem from the left is the one reported.
        {"https://host/{x}/{path}}", Kind::UnknownPlaceholder, ""},
        {"https://host/{path}}", Kind::StrayBrace,
         "index URL template `https://host/{path}}` contains a stray `{` or `}`;\nsupported placeholders are `{path}` "
         "and `{path_raw}`"},
        {"https://host/{{path}", Kind::StrayBrace, ""},
        {"https://host/{path", Kind::StrayBrace, ""},
        {"https://host/{path}/{path_raw}", Kind::PlaceholderCount,
         "index URL template `https://host/{path}/{path_raw}` must contain a `{path}` or `{path_raw}` placeholder\n"
         "exactly once, found 2 occurrences"},
        {"https://host/{path}#x", Kind::Fragment, ""},
        {"https://host{path}", Kind::InvalidTemplate, ""},
        {"{path}://host/", Kind::RelativeTemplate,
         "index URL template `{path}://host/` is relative;\ntemplates must be absolute HTTP(S) URLs"},
        {"https://{path}@host/", Kind::Userinfo,
         "index URL `https://<redacted>@host/` includes username or password;\nURL userinfo is not allowed"},
        {"https://{path_raw}@host/", Kind::InvalidTemplate,
         "index URL template `https://<redacted>@host/` expands to an invalid URL;\nnote that a placeholder may only "
         "appear in the path or query\nof an absolute HTTP(S) URL"},
        {"https://host:{path}/", Kind::InvalidTemplate, ""},
    };
    for (const Case& c : cases) {
        auto location = parse_index_location(c.text);
        ASSERT_FALSE(location.has_value()) << c.text;
        EXPECT_EQ(location.error().kind(), c.kind) << c.text << ": " << location.error().message();
        if (!c.message.empty()) {
            EXPECT_EQ(location.error().message(), c.message);
        }
    }
    auto port = parse_index_location("https://host:99999/");
    ASSERT_NE(port.error().source(), nullptr);
    EXPECT_EQ(port.error().source()->message(), "invalid port number");
}

} // namespace
} // namespace bundra::index
