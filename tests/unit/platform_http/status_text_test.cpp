#include "platform/http/status_text.hpp"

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

} // namespace
} // namespace platform::http
