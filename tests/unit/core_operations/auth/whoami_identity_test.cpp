#include "core/operations/auth/whoami_identity.hpp"

#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

TEST(WhoamiBody, AcceptedShapes) {
    auto minimal = parse_whoami_body(R"({"subject": {"type": "project", "name": "p"}, "token": {}} )");
    ASSERT_TRUE(minimal.has_value()) << minimal.error().message();
    EXPECT_EQ(minimal->subject.type, "project");
    EXPECT_EQ(minimal->token.name, std::nullopt);
    EXPECT_EQ(minimal->token.expires_at, std::nullopt);

    auto full = parse_whoami_body(R"({"extra": 1, "subject": {"type": "USER", "name": "ann"},
        "token": {"name": "ci", "prefix": "bt_", "expires_at": "2030-01-01T02:00:00+02:00", "scopes": []}})");
    ASSERT_TRUE(full.has_value()) << full.error().message();
    EXPECT_EQ(full->subject.type, "USER");
    EXPECT_EQ(full->token.prefix, "bt_");
    EXPECT_EQ(full->token.expires_at, (platform::time::Instant{1893456000, 0}));
}

TEST(WhoamiBody, RefusedShapes) {
    const std::string cases[] = {
        R"({"subject": {"type": "user", "name": "a"}, "token": null})",
        R"({"subject": {"type": "user"}, "token": {}})",
        R"({"subject": {"type": "user", "name": "a"}, "token": {}} x)",
        R"({"subject": {"type": "user", "name": "a"}, "subject": {"type": "user", "name": "a"}, "token": {}})",
        R"({"subject": {"type": "user", "name": "a"}, "token": {"expires_at": "tomorrow"}})",
    };
    for (const std::string& body : cases)
        EXPECT_FALSE(parse_whoami_body(body).has_value()) << body;
}

TEST(FetchWhoami, AnUnreadableAnswerIsOnlyADebugRecord) {
    auto logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scope(logger, platform::log::LevelFilter::Debug);
    platform::http::Response response;
    response.status = 200;
    response.body = "{\"subject\": 1}";
    EXPECT_EQ(fetch_whoami(response), std::nullopt);
    const auto entries = logger->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].target, "bundra_core::commands::auth");
    EXPECT_TRUE(entries[0].message.starts_with("whoami body was not parsed: ")) << entries[0].message;
    EXPECT_TRUE(entries[0].message.ends_with(";\nbody: {\"subject\": 1}")) << entries[0].message;
}

} // namespace
} // namespace bundra::operations
