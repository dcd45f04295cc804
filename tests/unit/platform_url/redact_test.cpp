#include "platform/url/redact.hpp"

#include <gtest/gtest.h>

namespace platform::url {
namespace {

TEST(RedactUrlUserinfo, ReplacesUserAndPasswordOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:secret@host/x", "https://<redacted>@host/x"},
        {"https://token@host:8080/x?y", "https://<redacted>@host:8080/x?y"},
        {"https://a@b@host", "https://<redacted>@host"},
        {"https://host/x@y", "https://host/x@y"},
        {"https://host?u@x", "https://host?u@x"},
        {"git@github.com:org/repo.git", "<redacted>@github.com:org/repo.git"},
        // A reference without a scheme still has its authority after `//`.
        {"//user:secret@host/v1", "//<redacted>@host/v1"},
        {"/user@x", "/user@x"},
        {"not a url", "not a url"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(redact_url_userinfo(input), expected) << input;
}

TEST(RedactUserinfoInText, RedactsEveryUrlOfAMessage) {
    EXPECT_EQ(redact_userinfo_in_text("fatal: unable to access 'https://u:tok@h.example/r/': 403\n"
                                      "  from http://x@y/ and ssh://git@z:22/r, not a@b"),
              "fatal: unable to access 'https://<redacted>@h.example/r/': 403\n"
              "  from http://<redacted>@y/ and ssh://<redacted>@z:22/r, not a@b");
    EXPECT_EQ(redact_userinfo_in_text("no url here"), "no url here");
}

} // namespace
} // namespace platform::url
