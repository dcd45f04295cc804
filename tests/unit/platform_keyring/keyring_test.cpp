/*
 * Checks how keyring backends store, replace, remove and fail, without needing a real secret
 * store. The in-memory backend covers entry semantics and stands in as the process default. The
 * Secret Service backend is driven only into failure, by steering the environment variables that
 * lead to a session bus. Those variables belong to the whole process, so the cases that vary them
 * save and clear them first, then set their own, and only then create the backend.
 */
#include "platform/keyring/default_backend.hpp"
#include "platform/keyring/memory_backend.hpp"
#include "platform/keyring/secret_service_backend.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::keyring {
namespace {

// Each get yields a result holding an optional: an absent entry is a success with nullopt, while
// an error means the store itself could not answer.
TEST(MemoryBackend, EntrySemantics) {
    MemoryBackend keyring;
    EXPECT_EQ(keyring.get("bundra", "credentials").value(), std::nullopt);
    EXPECT_TRUE(keyring.remove("bundra", "credentials").has_value()); // missing counts as removed
    ASSERT_TRUE(keyring.set("bundra", "credentials", "{\"version\":1}").has_value());
    // The second set must replace the first value, which the read below and the final size of 0
    // after a single remove both confirm.
    ASSERT_TRUE(keyring.set("bundra", "credentials", "{\"version\":2}").has_value());
    EXPECT_EQ(keyring.get("bundra", "credentials").value(), "{\"version\":2}");
    EXPECT_EQ(keyring.get("bundra", "other").value(), std::nullopt);
    ASSERT_TRUE(keyring.remove("bundra", "credentials").has_value());
    EXPECT_EQ(keyring.size(), 0u);

    // From here get reports the given failure instead of looking anything up. The message joins a
    // text for the kind with the detail "locked".
    keyring.fail_with(KeyringFailure(KeyringFailure::Kind::NoStorageAccess, "locked"));
    const auto denied = keyring.get("bundra", "credentials");
    ASSERT_FALSE(denied.has_value());
    EXPECT_EQ(denied.error().kind(), KeyringFailure::Kind::NoStorageAccess);
    EXPECT_EQ(denied.error().message(), "Couldn't access platform secure storage: locked");
}

TEST(DefaultBackend, TestsCanPutTheirOwnInPlace) {
    // The test keeps its own shared pointer so the entry written through default_backend() can
    // still be counted after the scope has ended.
    auto memory = std::make_shared<MemoryBackend>();
    {
        ScopedBackendForTesting scope(memory);
        ASSERT_TRUE(default_backend()->set("s", "u", "x").has_value());
    }
    EXPECT_EQ(memory->size(), 1u);
    // The cast gives null for any other backend type, so this proves that leaving the scope put
    // the Secret Service backend back as the default.
    EXPECT_NE(dynamic_cast<SecretServiceBackend*>(default_backend().get()), nullptr);
}

TEST(SecretServiceBackend, NoServiceOnTheBusIsAPlatformFailure) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    SecretServiceBackend keyring;
    // An address is set, so the failure comes from trying to use the bus and not from the early
    // check for a missing one.
    const auto read = keyring.get("bundra-test", "credentials");
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind(), KeyringFailure::Kind::PlatformFailure);
    EXPECT_FALSE(keyring.set("bundra-test", "credentials", "x").has_value());
}

// The variables GLib reads to find a session bus, set for one test and put back after it.
class BusEnvironment {
public:
    // Values are copied into strings before anything is unset, because a pointer from getenv need
    // not outlive a change to the environment. Names that were not set are not saved.
    BusEnvironment() {
        for (const char* name : kNames)
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        for (const char* name : kNames)
            ::unsetenv(name);
    }
    // Clears every name before restoring, so a variable the test set but which was absent at the
    // start ends up absent again.
    ~BusEnvironment() {
        for (const char* name : kNames)
            ::unsetenv(name);
        for (const auto& [name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    // A copy would restore the environment a second time, possibly in the middle of another test.
    BusEnvironment(const BusEnvironment&) = delete;
    BusEnvironment& operator=(const BusEnvironment&) = delete;

private:
    static constexpr const char* kNames[] = {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME",
                                             "HOME"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Without a bus address, an X11 display or a `bus` in the runtime directory (or the cache
// directory GLib falls back to) no Secret Service can answer: the backend says so without
// loading libsecret. A `bus` in any of those places, an address, or no HOME (GLib then reads the
// account's home directory) is left to libsecret.
TEST(SecretServiceBackend, NoSessionBusAnywhereIsAPlatformFailureSaidAtOnce) {
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("keyring-bus-" + std::to_string(::getpid()));
    struct Case {
        const char* variable;
        const char* below; // where `bus` is made beneath the variable's directory; nullptr: none
        // True when the backend itself must report the missing bus, false when the attempt is left
        // to libsecret.
        bool said_at_once;
    };
    // The HOME rows show that the place matters: root/.cache/bus is found through the cache
    // fallback, while root/elsewhere/bus is in no searched directory and counts as no bus.
    const std::vector<Case> cases = {{"XDG_RUNTIME_DIR", nullptr, true},
                                     {"XDG_RUNTIME_DIR", "", false},
                                     {"XDG_CACHE_HOME", "", false},
                                     {"HOME", ".cache", false},
                                     {"HOME", "elsewhere", true}};
    for (const auto& [variable, below, said_at_once] : cases) {
        SCOPED_TRACE(std::string(variable) + "/" + (below ? below : "-"));
        // Removes the `bus` left by the preceding case, which would otherwise turn a case without
        // one into a case with one.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        // Must be constructed before the setenv calls, since its constructor clears the same
        // variables.
        BusEnvironment environment;
        ::setenv(variable, root.c_str(), 1);
        // Points HOME at a directory that is never created, so the cache fallback finds nothing
        // there and the case does not turn into the one without HOME.
        if (std::string_view(variable) != "HOME") ::setenv("HOME", (root / "home").c_str(), 1);
        if (below != nullptr) {
            std::filesystem::create_directories(root / below);
            // A plain file is enough to pass the early check, yet nothing listens on it, so the
            // read below fails in every case.
            std::ofstream(root / below / "bus").put('\n');
        }
        const auto read = SecretServiceBackend().get("bundra-test", "credentials");
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind(), KeyringFailure::Kind::PlatformFailure);
        // The kind is the same on both routes; only the message tells whether the early check
        // answered, so its presence must match the case exactly.
        EXPECT_EQ(read.error().message().find("no D-Bus session bus") != std::string::npos, said_at_once)
            << read.error().message();
    }
    {
        // Construction alone clears all the names, HOME included, and nothing is set afterwards.
        BusEnvironment without_home;
        const auto read = SecretServiceBackend().get("bundra-test", "credentials");
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().message().find("no D-Bus session bus"), std::string::npos) << read.error().message();
    }
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace platform::keyring
