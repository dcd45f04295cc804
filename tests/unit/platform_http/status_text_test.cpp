#include "platform/http/status_text.hpp"
#include "platform/http/url_display.hpp"

#include <gtest/gtest.h>

namespace platform::http {
namespace {

TEST(StatusText, NumberThenReasonPhrase) {
    const std::pair<int, const char*> cases[] = {
        {200, "200 OK"},
        {404, "404 Not Found"},
        {418, "418 I'm a teapot"},
        {503, "503 Service Unavailable"},
        {299, "299 <unknown status code>"},
        {599, "599 <unknown status code>"},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(status_text(status), text);
}

TEST(UrlDisplay, UserinfoIsNeverShown) {
    EXPECT_EQ(redact_url_userinfo("https://u:secret@h.example/p@q"), "https://***@h.example/p@q");
    EXPECT_EQ(redact_url_userinfo("https://h.example/a"), "https://h.example/a");
    EXPECT_EQ(redact_url_userinfo("file:///x@y"), "file:///x@y");
}

} // namespace
} // namespace platform::http
