#include "core/operations/auth/probe_response.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

platform::http::Response with_headers(std::vector<std::pair<std::string, std::string>> headers) {
    platform::http::Response response;
    for (auto& [name, value] : headers)
        response.headers.add(name, value);
    return response;
}

TEST(ChallengeSchemes, SchemesAreCollectedOnceInOrderAndParametersSkipped) {
    const auto response = with_headers({
        {"WWW-Authenticate", R"(Bearer realm="a, b", error="invalid_token")"},
        {"www-authenticate", R"(Digest realm="x", Basic)"},
        {"WWW-Authenticate", "bearer"},
        {"WWW-Authenticate", "Caf\xc3\xa9"},
        {"Other", "Negotiate"},
    });
    std::vector<std::string> schemes{"basic"};
    collect_challenge_schemes(response, schemes);
    EXPECT_EQ(schemes, (std::vector<std::string>{"basic", "Bearer", "Digest"}));

    std::vector<std::string> fresh;
    collect_challenge_schemes(response, fresh);
    EXPECT_EQ(fresh, (std::vector<std::string>{"Bearer", "Digest", "Basic"}));
}

TEST(LocationHeader, OnlyPlainVisibleAsciiIsShown) {
    EXPECT_EQ(location_header_text(with_headers({{"Location", "https://h/x\ty"}})), "https://h/x\ty");
    EXPECT_EQ(location_header_text(with_headers({{"Location", "https://h/\xc3\xa9"}})), "(no Location header)");
    EXPECT_EQ(location_header_text(with_headers({})), "(no Location header)");
}

} // namespace
} // namespace bundra::operations
