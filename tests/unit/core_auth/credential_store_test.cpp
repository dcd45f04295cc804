#include "core/auth/auth_policy.hpp"
#include "core/auth/credential_keyring.hpp"
#include "core/auth/credential_store.hpp"
#include "core/auth/credential_store_lock.hpp"
#include "core/auth/stored_credentials.hpp"
#include "tests/unit/core_auth/scoped_env.hpp"

#include "platform/fs/temp_dir.hpp"
#include "platform/keyring/default_backend.hpp"
#include "platform/keyring/memory_backend.hpp"
#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

namespace bundra::auth {
namespace {

using testing::ScopedEnv;
using namespace std::chrono_literals;

TEST(CredentialStorePath, DataDirectoryThenHome) {
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(credential_store_lock_path().value(), "/data/home/bundra/credentials.lock");
    }
    ScopedEnv home("HOME", "/users/me");
    for (const std::optional<std::string>& unusable :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relative/dir")}) {
        ScopedEnv data("XDG_DATA_HOME", unusable);
        EXPECT_EQ(credential_store_lock_path().value(), "/users/me/.local/share/bundra/credentials.lock");
    }
}

TEST(CredentialStorePath, TestStoreVariableRefusesTheStoreEvenWhenEmpty) {
    ScopedEnv variable(test_credential_store_variable, "");
    auto store = open_credential_store();
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().kind(), CredentialStoreError::Kind::BackendDenied);
    ASSERT_NE(store.error().source(), nullptr);
    EXPECT_EQ(store.error().source()->message(),
              "BUNDRA_TEST_CREDENTIAL_STORE is set, but this build does not support the\ntest credential store");
}

class CredentialStoreTest : public ::testing::Test {
protected:
    platform::fs::TempDir dir = platform::fs::TempDir::create().value();
    CredentialStore store{dir.path() + "/new/bundra/credentials.lock", 300ms, 20ms};
    std::shared_ptr<platform::keyring::MemoryBackend> keyring = std::make_shared<platform::keyring::MemoryBackend>();
    platform::keyring::ScopedBackendForTesting scoped_keyring{keyring};
    std::shared_ptr<platform::log::CaptureLogger> logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scoped_logger{logger, platform::log::LevelFilter::Trace};

    // A lock held through a second open file description, as another process would hold it.
    int hold_lock(int operation) {
        const int fd = ::open(store.lock_path.c_str(), O_RDWR);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, operation), 0);
        return fd;
    }

    std::vector<platform::log::CaptureLogger::Entry> warnings() const {
        std::vector<platform::log::CaptureLogger::Entry> found;
        for (auto& entry : logger->entries())
            if (entry.level == platform::log::Level::Warn) found.push_back(entry);
        return found;
    }
};

TEST_F(CredentialStoreTest, LockFileAndDirectoriesArePrivateAndNeverTruncated) {
    ::umask(022);
    auto lock = lock_credential_store(store, LockMode::Exclusive);
    ASSERT_TRUE(lock.has_value());
    unlock_credential_store(std::move(*lock));
    struct stat st {};
    ASSERT_EQ(::stat(store.lock_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir.path() + "/new/bundra").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((dir.path() + "/new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(store.lock_path.c_str(), 0644);
    const int fd = ::open(store.lock_path.c_str(), O_WRONLY);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    unlock_credential_store(lock_credential_store(store, LockMode::Shared).value());
    ASSERT_EQ(::stat(store.lock_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 3);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(CredentialStoreTest, ExclusiveHolderMakesReadersTimeOut) {
    unlock_credential_store(lock_credential_store(store, LockMode::Shared).value());
    const int held = hold_lock(LOCK_EX);
    const auto started = std::chrono::steady_clock::now();
    auto read = read_credential_store_locked(store);
    const auto waited = std::chrono::steady_clock::now() - started;
    ::close(held);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind(), CredentialStoreError::Kind::LockTimeout);
    EXPECT_EQ(read.error().message(), "timed out waiting for the credential store lock at `" + store.lock_path +
                                          "`; retry once other bundra processes finish");
    EXPECT_GE(waited, 300ms);
    EXPECT_LT(waited, 2s);
}

TEST_F(CredentialStoreTest, ReadersShareTheLockAndAWriterWaitsForThem) {
    unlock_credential_store(lock_credential_store(store, LockMode::Shared).value());
    const int other_reader = hold_lock(LOCK_SH);
    auto reader = lock_credential_store(store, LockMode::Shared);
    EXPECT_TRUE(reader.has_value());
    EXPECT_EQ(lock_credential_store(store, LockMode::Exclusive).error().kind(),
              CredentialStoreError::Kind::LockTimeout);

    std::thread release([&] {
        std::this_thread::sleep_for(100ms);
        ::close(other_reader);
        unlock_credential_store(std::move(*reader));
    });
    CredentialStore patient = store;
    patient.lock_timeout = 5s;
    EXPECT_TRUE(lock_credential_store(patient, LockMode::Exclusive).has_value());
    release.join();
}

TEST_F(CredentialStoreTest, UncreatableDirectoryIsALockError) {
    const std::string blocker = dir.path() + "/file";
    ASSERT_EQ(::close(::open(blocker.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    CredentialStore blocked{blocker + "/bundra/credentials.lock", 100ms, 20ms};
    auto lock = lock_credential_store(blocked, LockMode::Shared);
    ASSERT_FALSE(lock.has_value());
    EXPECT_EQ(lock.error().message(), "credential store lock error");
    ASSERT_NE(lock.error().source(), nullptr);
    EXPECT_TRUE(lock.error().source()->message().starts_with("failed to create directory\n  `" + blocker + "/bundra`"));
}

TEST_F(CredentialStoreTest, MatchersSkipInvalidGlobsAndShareOneExpiryFlagPerRecord) {
    CredentialRecord first{.key = "https://a.example/",
                           .globs = {"https://a.example/**", "https://a.example/[x", "https://a.example/x/*"},
                           .secret = "s1"};
    CredentialRecord empty{.key = "https://b.example/", .globs = {}, .secret = "s2"};
    const auto matchers = stored_credential_matchers({first, empty});
    EXPECT_EQ(matchers.patterns, (std::vector<std::string>{"https://a.example/**", "https://a.example/x/*"}));
    ASSERT_EQ(matchers.credentials.size(), 2u);
    EXPECT_EQ(matchers.credentials[0].expiry_warned, matchers.credentials[1].expiry_warned);
    const auto warned = warnings();
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].message, "ignoring invalid stored credential URL pattern `https://a.example/[x` for "
                                 "`https://a.example/`:\nerror parsing glob 'https://a.example/[x': unclosed character "
                                 "class; missing ']'");
    EXPECT_EQ(warned[0].target, "bundra_core::auth");
}

TEST_F(CredentialStoreTest, LoadingNeverFailsAndWarnsOnlyForRealFailures) {
    EXPECT_TRUE(load_stored_credentials(store).patterns.empty());
    EXPECT_TRUE(warnings().empty());

    keyring->fail_with(
        platform::keyring::KeyringFailure(platform::keyring::KeyringFailure::Kind::PlatformFailure, "no bus"));
    EXPECT_TRUE(load_stored_credentials(store).patterns.empty());
    EXPECT_TRUE(warnings().empty());
    keyring->fail_with(std::nullopt);

    const int held = hold_lock(LOCK_EX);
    EXPECT_TRUE(load_stored_credentials(store).patterns.empty());
    ::close(held);
    const auto warned = warnings();
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].message,
              "could not read stored credentials: timed out waiting for the credential store lock at `" +
                  store.lock_path + "`; retry once other bundra processes finish");
}

TEST_F(CredentialStoreTest, PolicyReadsTheStoreOnce) {
    ASSERT_TRUE(
        credential_keyring_set(
            R"({"version":1,"credentials":[{"key":"k","globs":["https://a.example/**"],"scheme":"bearer","secret":"s"}]})")
            .has_value());
    AuthPolicy policy({}, std::make_shared<const CredentialStore>(store));
    EXPECT_EQ(policy.stored_credentials().patterns.size(), 1u);
    ASSERT_TRUE(credential_keyring_delete().has_value());
    EXPECT_EQ(policy.stored_credentials().patterns.size(), 1u);

    AuthPolicy without_store;
    EXPECT_TRUE(without_store.stored_credentials().patterns.empty());
}

} // namespace
} // namespace bundra::auth
