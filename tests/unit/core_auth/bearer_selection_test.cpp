#include "core/auth/bearer_selection.hpp"
#include "core/auth/credential_keyring.hpp"

#include "platform/fs/temp_dir.hpp"
#include "platform/keyring/default_backend.hpp"
#include "platform/keyring/memory_backend.hpp"

#include <gtest/gtest.h>

namespace bundra::auth {
namespace {

const std::string kWhoamiUrl = "https://index.example/api/v1/whoami";

GlobCredentials<BearerCredential>
env_bearers(const std::vector<std::tuple<std::string, std::string, std::string>>& entries) {
    GlobCredentialList list;
    for (const auto& [glob, token, label] : entries)
        auth_policy_push_bearer(list, glob, token, label);
    return build_glob_credentials(build_url_glob_set(std::move(list)).value()).value();
}

CredentialRecord record(std::string key, std::vector<std::string> globs, std::string secret) {
    return CredentialRecord{.key = std::move(key), .globs = std::move(globs), .secret = std::move(secret)};
}

TEST(SelectWhoamiCredential, EnvironmentWinsAndStoredIsNotConsulted) {
    const auto env = env_bearers({{"https://index.example/**", "env-token", "IDX"}});
    auto chosen =
        select_whoami_credential(env, {record("k", {"https://index.example/**"}, "stored")}, kWhoamiUrl, "idx");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->origin, CredentialOrigin::Env);
    EXPECT_EQ(chosen->name, "IDX");
    EXPECT_EQ(chosen->token, "env-token");
}

TEST(SelectWhoamiCredential, SameTokenTwiceIsNoConflict) {
    const auto env = env_bearers({{"https://index.example/**", "t", "FIRST"}, {"https://*.example/**", "t", "SECOND"}});
    EXPECT_EQ(select_whoami_credential(env, {}, kWhoamiUrl, "idx")->name, "FIRST");
}

TEST(SelectWhoamiCredential, DifferentEnvironmentTokensConflictBeforeStoredAreLookedAt) {
    const auto env = env_bearers({{"https://index.example/**", "A", "ONE"},
                                  {"https://index.example/api/**", "A", "TWO"},
                                  {"https://*.example/**", "B", "THREE"}});
    auto chosen = select_whoami_credential(env, {record("k", {"https://index.example/**"}, "s")}, kWhoamiUrl, "idx");
    ASSERT_FALSE(chosen.has_value());
    EXPECT_EQ(
        chosen.error().message(),
        "multiple credentials from `BUNDRA_CRED_*` environment variables match `" + kWhoamiUrl +
            "`:\nBUNDRA_CRED_ONE, BUNDRA_CRED_TWO, BUNDRA_CRED_THREE;\nrefine the patterns so exactly one matches");
}

TEST(SelectWhoamiCredential, StoredRecords) {
    const GlobCredentials<BearerCredential> no_env;
    auto two_globs = select_whoami_credential(
        no_env, {record("k1", {"https://index.example/**", "https://index.example/api/**"}, "s")}, kWhoamiUrl, "idx");
    ASSERT_TRUE(two_globs.has_value());
    EXPECT_EQ(two_globs->origin, CredentialOrigin::Stored);
    EXPECT_EQ(two_globs->name, "k1");

    auto conflict = select_whoami_credential(no_env,
                                             {record("k1", {"https://index.example/**", "https://*.example/**"}, "s1"),
                                              record("k2", {"https://index.example/**"}, "s2")},
                                             kWhoamiUrl, "idx");
    ASSERT_FALSE(conflict.has_value());
    EXPECT_EQ(conflict.error().message(), "multiple credentials from stored credentials match `" + kWhoamiUrl +
                                              "`:\n`k1`, `k2`;\nrefine the patterns so exactly one matches");

    auto none = select_whoami_credential(no_env, {}, kWhoamiUrl, "idx");
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().kind(), WhoamiCredentialError::Kind::NoWhoamiCredential);
    EXPECT_EQ(none.error().message(), "no credential matches `" + kWhoamiUrl + "`");
}

class PublishBearerTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::keyring::MemoryBackend> keyring = std::make_shared<platform::keyring::MemoryBackend>();
    platform::keyring::ScopedBackendForTesting scoped{keyring};
    platform::fs::TempDir dir = platform::fs::TempDir::create().value();
    std::shared_ptr<const CredentialStore> store =
        std::make_shared<const CredentialStore>(CredentialStore{dir.path() + "/credentials.lock"});
    const std::string upload = "https://index.example/api/v1/upload";
};

TEST_F(PublishBearerTest, EnvironmentMatchDoesNotReadTheStore) {
    keyring->fail_with(
        platform::keyring::KeyringFailure(platform::keyring::KeyringFailure::Kind::Other, "must not be read"));
    auto chosen = publish_bearer_credential(upload, env_bearers({{"https://index.example/**", "t", "IDX"}}), store);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->kind, PublishCredential::Kind::Env);
    EXPECT_EQ(chosen->name, "IDX");
}

TEST_F(PublishBearerTest, StoredCredentialsAndTheirMessages) {
    ASSERT_TRUE(
        credential_keyring_set(
            R"({"version":1,"credentials":[{"key":"k1","globs":["https://index.example/**"],"scheme":"bearer","secret":"a","expires_at":"2030-01-01T00:00:00Z"},)"
            R"({"key":"k2","globs":["https://index.example/api/**"],"scheme":"bearer","secret":"b"}]})")
            .has_value());
    auto conflict = publish_bearer_credential(upload, {}, store);
    ASSERT_FALSE(conflict.has_value());
    EXPECT_EQ(
        conflict.error().message(),
        "multiple bearer token credentials from stored credentials configured for publish URL `" + upload +
            "`:\n`k1`, `k2`;\nremove or narrow overlapping stored credentials so exactly one bearer token matches");

    auto chosen = publish_bearer_credential("https://index.example/v1/upload", {}, store);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->kind, PublishCredential::Kind::Stored);
    EXPECT_EQ(chosen->name, "k1");
    ASSERT_TRUE(chosen->expires_at.has_value());

    auto none = publish_bearer_credential(upload, {}, nullptr);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error().message(),
              "no bearer token credentials configured for publish URL `" + upload +
                  "`;\nset `BUNDRA_CRED_<X>` and `BUNDRA_CRED_<X>_BEARER_TOKEN` with a matching URL pattern");
}

TEST_F(PublishBearerTest, EnvironmentConflictMessage) {
    auto conflict = publish_bearer_credential(
        upload, env_bearers({{"https://index.example/**", "A", "ONE"}, {"https://*.example/**", "B", "TWO"}}), store);
    ASSERT_FALSE(conflict.has_value());
    EXPECT_EQ(
        conflict.error().message(),
        "multiple bearer token credentials from `BUNDRA_CRED_*` environment variables configured for publish URL `" +
            upload +
            "`:\n`BUNDRA_CRED_ONE`, `BUNDRA_CRED_TWO`;\nrefine `BUNDRA_CRED_<X>` URL patterns so exactly one bearer token "
            "matches");
}

} // namespace
} // namespace bundra::auth
