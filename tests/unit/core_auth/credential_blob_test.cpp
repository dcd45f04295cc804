#include "core/auth/credential_blob.hpp"
#include "core/auth/credential_keyring.hpp"

#include "platform/keyring/default_backend.hpp"
#include "platform/keyring/memory_backend.hpp"

#include <gtest/gtest.h>

namespace bundra::auth {
namespace {

using Kind = CredentialStoreError::Kind;

const std::string kRecord =
    R"({"key":"https://i.example/","globs":["https://i.example/**"],"scheme":"bearer","secret":"s"})";

std::optional<Kind> failure_of(std::string_view text) {
    auto blob = parse_credential_blob(text);
    if (blob) return std::nullopt;
    return blob.error().kind();
}

std::string roundtrip(std::string_view text) {
    auto blob = parse_credential_blob(text);
    EXPECT_TRUE(blob.has_value()) << text;
    return blob ? serialize_credential_blob(*blob) : std::string();
}

TEST(CredentialBlob, RefusedDocuments) {
    const std::vector<std::pair<std::string, Kind>> cases = {
        {"", Kind::Unreadable},
        {"  \n", Kind::Unreadable},
        {R"({"credentials":[]})", Kind::Unreadable},
        {R"({"version":2})", Kind::UnsupportedBlobVersion},
        {R"({"version":2,"credentials":[{}]})", Kind::Unreadable},
        {R"({"version":1.0})", Kind::Unreadable},
        {R"({"version":-1})", Kind::Unreadable},
        {R"({"version":"1"})", Kind::Unreadable},
        {R"({"version":4294967296})", Kind::Unreadable},
        {R"({"version":1} x)", Kind::Unreadable},
        {R"([1,[]])", Kind::Unreadable},
        {R"({"version":1,"version":1})", Kind::Unreadable},
        {R"({"version":1,"credentials":[)" + kRecord + "]" + R"(,"credentials":[]})", Kind::Unreadable},
        {R"({"version":1,"credentials":[["k",[],"bearer","s"]]})", Kind::Unreadable},
        {R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"Bearer","secret":"s"}]})", Kind::Unreadable},
        {R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s","validated":null}]})",
         Kind::Unreadable},
        {R"({"version":1,"credentials":[{"Key":"k","globs":[],"scheme":"bearer","secret":"s"}]})", Kind::Unreadable},
        {R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s","expires_at":"soon"}]})",
         Kind::Unreadable},
    };
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(failure_of(text), kind) << text;

    auto unsupported = parse_credential_blob(R"({"version":2})");
    EXPECT_EQ(unsupported.error().message(),
              "unsupported credential store blob version 2 (this build supports version 1)");
    EXPECT_EQ(parse_credential_blob("").error().message(),
              "credential store unreadable; remove the `bundra` keyring entry to reset");
}

TEST(CredentialBlob, RoundTripKeepsUnknownKeysAndNormalisesKnownOnes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"( {"version":1} )", R"({"version":1,"credentials":[]})"},
        {R"({"version":1,"u":1,"credentials":[],"u":2})", R"({"version":1,"credentials":[],"u":2})"},
        {R"({"version":1,"credentials":[{"zz":{"b":1,"a":[true]},"key":"k","globs":["g"],"scheme":"bearer","secret":"s"}]})",
         R"({"version":1,"credentials":[{"key":"k","globs":["g"],"scheme":"bearer","secret":"s","zz":{"b":1,"a":[true]}}]})"},
        {R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":{"bearer":null},"secret":"s","expires_at":null,"token_name":null,"validated":[]}]})",
         R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s"}]})"},
        {R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s","validated":["read","api","web"]}]})",
         R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s","validated":["read","api","web"]}]})"},
        {R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s","expires_at":"2025-03-13T12:00:00+02:00"}]})",
         R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s","expires_at":"2025-03-13T10:00:00Z"}]})"},
        {R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s","expires_at":"2025-03-13T10:00:00.25Z"}]})",
         R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s","expires_at":"2025-03-13T10:00:00.25Z"}]})"},
        {R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s","subject":["oidc","repo"]}]})",
         R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s","subject":{"type":"oidc","name":"repo"}}]})"},
        {R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s","subject":{"name":"n","x":1,"type":"team"}}]})",
         R"({"version":1,"credentials":[{"key":"k","globs":[],"scheme":"bearer","secret":"s","subject":{"type":"team","name":"n"}}]})"},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(roundtrip(text), written);
}

TEST(CredentialBlob, SubjectAndSurfaceTexts) {
    EXPECT_EQ(SubjectType("oidc").kind(), SubjectType::Kind::Oidc);
    EXPECT_EQ(SubjectType("User").kind(), SubjectType::Kind::Other);
    EXPECT_EQ(subject_type_fmt(SubjectType("team")), "team");
    EXPECT_EQ(ValidatedSurface("api").kind(), ValidatedSurface::Kind::Api);
    EXPECT_EQ(ValidatedSurface("web").kind(), ValidatedSurface::Kind::Other);
}

class CredentialKeyringTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::keyring::MemoryBackend> keyring = std::make_shared<platform::keyring::MemoryBackend>();
    platform::keyring::ScopedBackendForTesting scoped{keyring};

    std::optional<std::string> stored() {
        return keyring->get(credential_keyring_service, credential_keyring_user).value();
    }
};

TEST_F(CredentialKeyringTest, MissingEntryIsAnEmptyBlobAndEmptyTextIsUnreadable) {
    auto blob = read_credential_blob();
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(blob->version, 1u);
    EXPECT_TRUE(blob->credentials.empty());
    EXPECT_TRUE(credential_keyring_delete().has_value());

    ASSERT_TRUE(credential_keyring_set("").has_value());
    EXPECT_EQ(read_credential_blob().error().kind(), Kind::Unreadable);
}

TEST_F(CredentialKeyringTest, WriteDeletesTheEntryOnlyWhenNothingIsLeft) {
    CredentialBlob with_extra;
    with_extra.extra.insert_or_assign("note", platform::json::Value("kept"));
    ASSERT_TRUE(write_credential_blob(with_extra).has_value());
    EXPECT_EQ(stored(), R"({"version":1,"credentials":[],"note":"kept"})");

    CredentialBlob nothing;
    nothing.version = 7;
    ASSERT_TRUE(write_credential_blob(nothing).has_value());
    EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(CredentialKeyringTest, KeyringFailuresMapToStoreErrors) {
    using F = platform::keyring::KeyringFailure;
    const std::vector<std::pair<F::Kind, Kind>> cases = {
        {F::Kind::PlatformFailure, Kind::BackendAbsent}, {F::Kind::NoStorageAccess, Kind::BackendDenied},
        {F::Kind::BadEncoding, Kind::Unreadable},        {F::Kind::Ambiguous, Kind::Unreadable},
        {F::Kind::TooLong, Kind::BlobTooLarge},          {F::Kind::Other, Kind::BackendDenied},
    };
    for (const auto& [failure, kind] : cases) {
        keyring->fail_with(F(failure, "detail"));
        auto read = read_credential_blob();
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind(), kind);
    }
    keyring->fail_with(F(F::Kind::PlatformFailure, "no service"));
    const auto absent = read_credential_blob().error();
    EXPECT_NE(absent.source(), nullptr);
    EXPECT_EQ(absent.message(), "no OS keyring backend is available: " + absent.source()->message());
}

} // namespace
} // namespace bundra::auth
