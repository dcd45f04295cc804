#include "platform/keyring/default_backend.hpp"
#include "platform/keyring/memory_backend.hpp"
#include "platform/keyring/secret_service_backend.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace platform::keyring {
namespace {

TEST(MemoryBackend, EntrySemantics) {
    MemoryBackend keyring;
    EXPECT_EQ(keyring.get("bundra", "credentials").value(), std::nullopt);
    EXPECT_TRUE(keyring.remove("bundra", "credentials").has_value()); // missing counts as removed
    ASSERT_TRUE(keyring.set("bundra", "credentials", "{\"version\":1}").has_value());
    ASSERT_TRUE(keyring.set("bundra", "credentials", "{\"version\":2}").has_value());
    EXPECT_EQ(keyring.get("bundra", "credentials").value(), "{\"version\":2}");
    EXPECT_EQ(keyring.get("bundra", "other").value(), std::nullopt);
    ASSERT_TRUE(keyring.remove("bundra", "credentials").has_value());
    EXPECT_EQ(keyring.size(), 0u);

    keyring.fail_with(KeyringFailure(KeyringFailure::Kind::NoStorageAccess, "locked"));
    const auto denied = keyring.get("bundra", "credentials");
    ASSERT_FALSE(denied.has_value());
    EXPECT_EQ(denied.error().kind(), KeyringFailure::Kind::NoStorageAccess);
    EXPECT_EQ(denied.error().message(), "Couldn't access platform secure storage: locked");
}

TEST(DefaultBackend, TestsCanPutTheirOwnInPlace) {
    auto memory = std::make_shared<MemoryBackend>();
    {
        ScopedBackendForTesting scope(memory);
        ASSERT_TRUE(default_backend()->set("s", "u", "x").has_value());
    }
    EXPECT_EQ(memory->size(), 1u);
    EXPECT_NE(dynamic_cast<SecretServiceBackend*>(default_backend().get()), nullptr);
}

TEST(SecretServiceBackend, NoServiceOnTheBusIsAPlatformFailure) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    SecretServiceBackend keyring;
    const auto read = keyring.get("bundra-test", "credentials");
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind(), KeyringFailure::Kind::PlatformFailure);
    EXPECT_FALSE(keyring.set("bundra-test", "credentials", "x").has_value());
}

} // namespace
} // namespace platform::keyring
