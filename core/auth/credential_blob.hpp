#pragma once

#include "core/auth/credential_store_error.hpp"

#include "platform/json/json_error.hpp"
#include "platform/json/json_value.hpp"
#include "platform/time/instant.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::auth {

inline constexpr std::uint32_t CREDENTIAL_BLOB_VERSION = 1;

// How a stored secret is sent; bearer is the only scheme.
enum class CredentialScheme { Bearer };

// Who a stored token authenticates as: "user", "project", "oidc", or any other text kept as it
// was read.
class SubjectType {
public:
    enum class Kind { User, Project, Oidc, Other };
    explicit SubjectType(std::string text) : text_(std::move(text)) {}
    Kind kind() const;
    const std::string& text() const { return text_; }
    bool operator==(const SubjectType&) const = default;

private:
    std::string text_;
};

struct CredentialSubject {
    SubjectType type{""};
    std::string name;
    bool operator==(const CredentialSubject&) const = default;
};

// An index surface a credential was validated against: "read", "api", or any other text.
class ValidatedSurface {
public:
    enum class Kind { Read, Api, Other };
    explicit ValidatedSurface(std::string text) : text_(std::move(text)) {}
    Kind kind() const;
    const std::string& text() const { return text_; }
    bool operator==(const ValidatedSurface&) const = default;

private:
    std::string text_;
};

// One stored credential; `extra` keeps the keys this build does not know, for rewriting.
struct CredentialRecord {
    std::string key{};
    std::vector<std::string> globs{};
    CredentialScheme scheme = CredentialScheme::Bearer;
    std::string secret{};
    std::optional<platform::time::Instant> expires_at{};
    std::optional<CredentialSubject> subject{};
    std::optional<std::string> token_name{};
    std::optional<std::string> token_prefix{};
    std::vector<ValidatedSurface> validated{};
    platform::json::Object extra{};
};

// The whole document kept in the keyring entry.
struct CredentialBlob {
    std::uint32_t version = CREDENTIAL_BLOB_VERSION;
    std::vector<CredentialRecord> credentials;
    platform::json::Object extra;
};

inline CredentialBlob empty_credential_blob() { return CredentialBlob{}; }

// The blob as the JSON reader takes it, with the reader's own message on failure and no version
// check. The message may quote stored values, secrets included: never show or log it.
platform::json::Result<CredentialBlob> decode_credential_blob(std::string_view text);

// Any fault of the JSON or of a record is Unreadable; a blob of another version that reads
// cleanly is UnsupportedBlobVersion.
std::expected<CredentialBlob, CredentialStoreError> parse_credential_blob(std::string_view text);
// Compact JSON: `version`, `credentials`, then the kept keys.
std::string serialize_credential_blob(const CredentialBlob& blob);

std::string subject_type_fmt(const SubjectType& type);

} // namespace bundra::auth
