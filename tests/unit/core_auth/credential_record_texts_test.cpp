#include "core/auth/credential_blob.hpp"

#include <gtest/gtest.h>

namespace bundra::auth {
namespace {

std::string record_with(std::string_view members) {
    return R"({"version":1,"credentials":[{"key":"k","globs":[],"secret":"s",)" + std::string(members) + "}]}";
}

std::string reader_message(const std::string& text) {
    auto blob = decode_credential_blob(text);
    return blob ? std::string("read") : blob.error().message();
}

// The reader's message names the record it expected; the store itself only ever shows
// "credential store unreadable".
TEST(CredentialRecordTexts, WrongKindsNameTheExpectedRecord) {
    const std::pair<std::string, std::string> cases[] = {
        {"1", "invalid type: integer `1`, expected struct CredentialBlob at line 1 column 1"},
        {"[1]", "invalid type: sequence, expected struct CredentialBlob at line 1 column 1"},
        {R"({"version":1,"credentials":{}})", "invalid type: map, expected a sequence at line 1 column 28"},
        {R"({"version":1,"credentials":[true]})",
         "invalid type: boolean `true`, expected struct CredentialRecord at line 1 column 32"},
        {R"({"version":1,"credentials":[{"globs":"g"}]})",
         "invalid type: string \"g\", expected a sequence at line 1 column 40"},
        {record_with(R"("scheme":"bearer","subject":"u")"),
         "invalid type: string \"u\", expected struct CredentialSubject at line 1 column 94"},
        {record_with(R"("scheme":"bearer","subject":[])"),
         "invalid length 0, expected struct CredentialSubject with 2 elements at line 1 column 93"},
        {record_with(R"("scheme":{})"), "invalid type: map, expected variant identifier at line 1 column 74"},
    };
    for (const auto& [text, message] : cases) {
        EXPECT_EQ(reader_message(text), message) << text;
        EXPECT_EQ(parse_credential_blob(text).error().kind(), CredentialStoreError::Kind::Unreadable) << text;
    }
}

TEST(CredentialRecordTexts, OnlyTheLowerCaseBearerSchemeIsKnown) {
    for (const std::string scheme : {"Bearer", "BEARER", "basic", ""}) {
        const std::string text = record_with(R"("scheme":")" + scheme + "\"");
        const std::string message = reader_message(text);
        EXPECT_TRUE(message.starts_with("unknown variant `" + scheme + "`, expected `bearer` at line 1 column "))
            << message;
        EXPECT_EQ(parse_credential_blob(text).error().kind(), CredentialStoreError::Kind::Unreadable) << text;
    }
    EXPECT_EQ(reader_message(record_with(R"("scheme":"bearer")")), "read");
}

} // namespace
} // namespace bundra::auth
