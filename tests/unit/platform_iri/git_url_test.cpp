#include "platform/iri/git_url.hpp"

#include <gtest/gtest.h>

namespace platform::iri {
namespace {

TEST(GitUrl, AcceptedFormsAndTheirDisplay) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        std::optional<std::uint16_t> port;
        const char* path;
        const char* display;
    };
    const Case cases[] = {
        {"https://github.com/org/repo.git",
         "https",
         "github.com",
         {},
         "/org/repo.git",
         "https://github.com/org/repo.git"},
        {"https://token@host/r", "https", "host", {}, "/r", "https://<redacted>@host/r"},
        {"http://u:pw@host:8080/r", "http", "host", 8080, "/r", "http://<redacted>@host:8080/r"},
        {"ssh://git@host:2222/r.git", "ssh", "host", 2222, "/r.git", "ssh://git@host:2222/r.git"},
        {"ssh://u:pw@host/r", "ssh", "host", {}, "/r", "ssh://u:<redacted>@host/r"},
        {"git+ssh://host/~u/r", "ssh", "host", {}, "/~u/r", "ssh://host/~u/r"},
        {"git://host/r", "git", "host", {}, "/r", "git://host/r"},
        {"file:///srv/repos/r.git", "file", "", {}, "/srv/repos/r.git", "file:///srv/repos/r.git"},
        {"ssh://[::1]:22/r", "ssh", "[::1]", 22, "/r", "ssh://[::1]:22/r"},
        {"git@github.com:org/repo.git", "ssh", "github.com", {}, "org/repo.git", "git@github.com:org/repo.git"},
        {"host:r", "ssh", "host", {}, "r", "host:r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = parse_git_url(c.text);
        ASSERT_TRUE(url.has_value()) << url.error().message();
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->display(), c.display);
    }
    EXPECT_EQ(parse_git_url("git@h:r")->user, "git");
}

// What the git program is given: web and ftp credentials leave the URL (decoded, for git's
// credential input); an ssh user is part of the address and stays, an ssh password (which ssh
// would not use) never reaches git's command line.
TEST(GitUrl, TransportTextAndCredentials) {
    struct Case {
        const char* text;
        const char* transport;
        std::optional<GitUrlCredentials> credentials;
    };
    const Case cases[] = {
        {"http://u:p%40ss%3A@host:8080/r", "http://host:8080/r", GitUrlCredentials{"u", "p@ss:"}},
        {"https://to%2Fken@host/r", "https://host/r", GitUrlCredentials{"to/ken", std::nullopt}},
        {"ftps://u:@host/r", "ftps://host/r", GitUrlCredentials{"u", ""}},
        {"https://host/r", "https://host/r", std::nullopt},
        {"ssh://git:pw@host:2222/r.git", "ssh://git@host:2222/r.git", std::nullopt},
        {"git@h:r", "git@h:r", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = parse_git_url(c.text).value();
        EXPECT_EQ(url.transport_text(), c.transport);
        EXPECT_EQ(url.credentials(), c.credentials);
    }
}

TEST(GitUrl, Refusals) {
    const std::pair<const char*, const char*> cases[] = {
        {"GIT+https://host/r", "unsupported URL scheme `GIT+https`"},
        {"svn://host/r", "unsupported URL scheme `svn`"},
        {"https:///r", "URL has no host"},
        {"https://host", "URL has no repository path"},
        {"https://host/", "URL has no repository path"},
        {"https://host:99999/r", "invalid port `99999`"},
        {"https://host:x/r", "invalid port `x`"},
        {"ssh://-oProxyCommand=touch%20x/r", "host or user `-oProxyCommand=touch%20x` may not begin with `-`"},
        {"-oProxyCommand=x:r", "host or user `-oProxyCommand=x` may not begin with `-`"},
        {"ssh://-u@host/r", "host or user `-u` may not begin with `-`"},
        {"https://host/a b", "URL contains white space or a control character"},
        {"/srv/repo.git", "expected a URL with a scheme or a scp-like `[user@]host:path` address"},
        {"dir/x:y", "expected a URL with a scheme or a scp-like `[user@]host:path` address"},
        {":r", "URL has no host"},
        {"host:", "URL has no repository path"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const auto url = parse_git_url(text);
        ASSERT_FALSE(url.has_value());
        EXPECT_EQ(url.error().message(), message);
    }
}

} // namespace
} // namespace platform::iri
