/*
 * Checks that an index environment is built from a URL string without a request, and that a
 * malformed URL yields the location parser's own error.
 */
#include "core/resolve/index_environment_from_url.hpp"

#include "resolve_test_support.hpp"

#include <gtest/gtest.h>

namespace bundra::resolve {
namespace {

using namespace resolve_test;

// Building sends nothing, so an address where nothing listens is fine.
TEST(IndexEnvironmentFromUrl, BuildsTheEnvironmentOfAnIndexLocationWithoutFetching) {
    auto sender = loopback_fetcher();
    auto env = http_index_environment_from_url("http://127.0.0.1:1/index", sender);
    ASSERT_TRUE(env.has_value()) << env.error().message();
    // The location gains a trailing slash, so that relative paths resolve below `index` and do not
    // replace it.
    EXPECT_EQ(env->location().text(), "http://127.0.0.1:1/index/");
    // The environment keeps the very sender it was given.
    EXPECT_EQ(env->sender(), sender);

    // The unclosed `[` makes the host invalid. The URL carries a password to show that the error
    // text does not repeat it.
    auto refused = http_index_environment_from_url("https://user:secret@[::1/index/", sender);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              index::parse_index_location("https://user:secret@[::1/index/").error().message());
    EXPECT_EQ(refused.error().message().find("secret"), std::string::npos) << refused.error().message();
}

} // namespace
} // namespace bundra::resolve
