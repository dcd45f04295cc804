/*
 * Checks the texts given when the JSON bodies of whoami and error answers have the wrong shape.
 * Two helpers flatten a parse result into one string, so that a table can hold accepted and
 * refused bodies side by side.
 */
#include "core/operations/auth/error_response.hpp"
#include "core/operations/auth/whoami_identity.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

std::string whoami_message(std::string_view body) {
    auto identity = parse_whoami_body(body);
    return identity ? std::string("read") : identity.error().message();
}

// The `read: ` prefix keeps a parsed error text from being mistaken for a parse failure.
std::string error_response_message(std::string_view body) {
    auto error = parse_error_response(body);
    return error ? "read: " + *error : error.error().message();
}

TEST(ApiAnswerTexts, WrongKindsNameTheExpectedRecord) {
    // Records may also come as arrays with their fields in order, so `["user", "a"]` is a full
    // subject and an empty array passes as a token. The column is that of the last character read:
    // in `{"subject": "u"` the closing quote of the value is the 15th.
    const std::pair<std::string, std::string> whoami[] = {
        {"1", "invalid type: integer `1`, expected struct WhoamiBody at line 1 column 1"},
        {"[]", "invalid length 0, expected struct WhoamiBody with 2 elements at line 1 column 2"},
        {R"({"subject": "u", "token": {}})",
         "invalid type: string \"u\", expected struct WhoamiSubject at line 1 column 15"},
        {R"({"subject": ["user"], "token": {}})",
         "invalid length 1, expected struct WhoamiSubject with 2 elements at line 1 column 20"},
        {R"({"subject": {"type": "user", "name": "a"}, "token": 7})",
         "invalid type: integer `7`, expected struct WhoamiToken at line 1 column 54"},
        {R"({"subject": ["user", "a"], "token": []})", "read"},
    };
    for (const auto& [body, message] : whoami)
        EXPECT_EQ(whoami_message(body), message) << body;

    // For `["denied"]` the error points at column 11, the opening bracket, as a sequence is
    // refused before its elements are read.
    const std::pair<std::string, std::string> error_response[] = {
        {R"("denied")", "invalid type: string \"denied\", expected struct ErrorResponse at line 1 column 8"},
        {"[]", "invalid length 0, expected struct ErrorResponse with 1 element at line 1 column 2"},
        {R"({"error": ["denied"]})", "invalid type: sequence, expected a string at line 1 column 11"},
        {R"({"error": "denied"})", "read: denied"},
    };
    for (const auto& [body, message] : error_response)
        EXPECT_EQ(error_response_message(body), message) << body;
}

} // namespace
} // namespace bundra::operations
