#include "core/index/index_endpoints.hpp"

#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace bundra::index {
namespace {

constexpr std::string_view document = "https://index.example/bundra-index-config.json";

IndexLocation own_location() { return parse_index_location("https://index.example/").value(); }

std::expected<ResolvedIndexEndpoints, DiscoveryError> resolve(std::optional<std::string> index_root,
                                                              std::optional<std::string> api_root) {
    return resolve_index_endpoints(IndexConfigRaw{std::move(index_root), std::move(api_root)}, document,
                                   own_location());
}

// Every check of `api_root`, in its order; a URL shown in a message never carries its user
// information, whether it parsed or not.
TEST(IndexEndpoints, ApiRootChecksAndTheirMessages) {
    struct Case {
        std::string api_root;
        std::string outcome; // the stored API root, or the message
    };
    const std::string at = "discovery document at `https://index.example/bundra-index-config.json` supplied ";
    const Case cases[] = {
        {"https://api.example/v2", "https://api.example/v2/"},
        {"https://api.example/v2/#frag", "https://api.example/v2/#frag"},
        {"v2/", at + "a relative URL `v2/` for `api_root`;\nabsolute HTTP(S) URLs are required"},
        {"//user:secret@api.example/v2",
         at + "a relative URL `//<redacted>@api.example/v2` for `api_root`;\nabsolute HTTP(S) URLs are required"},
        {"https://user:secret@api example/v2",
         at + "an invalid URL `https://<redacted>@api example/v2` for `api_root`:\n"},
        {"ftp://api.example/", at + "a non-HTTP(S) URL `ftp://api.example/` for `api_root`;\nonly `http` and "
                                    "`https` are supported"},
        {"https://user:secret@api.example/",
         at + "URL userinfo in `https://<redacted>@api.example/` for `api_root`;\nusername and password are not "
              "allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.api_root);
        auto endpoints = resolve(std::nullopt, c.api_root);
        if (endpoints) {
            ASSERT_TRUE(endpoints->api_root);
            EXPECT_EQ(endpoints->api_root->href(), c.outcome);
        } else {
            EXPECT_TRUE(endpoints.error().message().starts_with(c.outcome)) << endpoints.error().message();
            EXPECT_FALSE(endpoints.error().message().contains("secret"));
        }
    }
}

// A bad `index_root` is reported before `api_root` is looked at.
TEST(IndexEndpoints, IndexRootIsCheckedFirst) {
    auto endpoints = resolve("relative/", "v2/");
    ASSERT_FALSE(endpoints);
    EXPECT_EQ(endpoints.error().message(),
              "discovery document at `https://index.example/bundra-index-config.json` supplied an invalid "
              "`index_root`");
}

// One debug record per resolved discovery, with and without an API.
TEST(IndexEndpoints, DebugRecordsNameBothRoots) {
    auto logger = std::make_shared<platform::log::CaptureLogger>();
    const platform::log::ScopedLoggerForTesting scope(logger, platform::log::LevelFilter::Trace);
    ASSERT_TRUE(resolve("https://files.example/{path}", "https://api.example/v2"));
    ASSERT_TRUE(resolve(std::nullopt, std::nullopt));
    (void)read_only_endpoints(own_location());
    const auto entries = logger->entries();
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.level, platform::log::Level::Debug);
        EXPECT_EQ(entry.target, "bundra_core::env::discovery");
    }
    EXPECT_EQ(entries[0].message, "resolved index endpoints: index_root `https://files.example/{path}`, api_root "
                                  "`https://api.example/v2/`");
    EXPECT_EQ(entries[1].message,
              "resolved index endpoints: index_root `https://index.example/`, no api_root (read-only index)");
    EXPECT_EQ(entries[2].message, entries[1].message);
}

} // namespace
} // namespace bundra::index
