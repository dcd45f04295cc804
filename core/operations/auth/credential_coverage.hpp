#pragma once

#include "core/auth/credential_blob.hpp"
#include "platform/time/instant.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::operations {

// One `BUNDRA_CRED_<X>` credential as `auth status` lists it: never its secret.
struct EnvCredentialSummary {
    std::string name;    // "BUNDRA_CRED_" and the label
    std::string pattern; // its URL glob
    bool covers_default_index = false;
};

// One stored credential as `auth status` shows it: never its secret.
struct StoredCredentialStatus {
    std::optional<platform::time::Instant> expires_at;
    std::optional<std::int64_t> days_left; // whole days, truncated toward zero
    std::string key;
    std::vector<std::string> globs;
    std::vector<auth::ValidatedSurface> validated;
    std::vector<std::string> overridden_by; // environment credentials whose pattern matches the key
    std::optional<auth::CredentialSubject> subject;
    std::optional<std::string> token_prefix;
    bool expired = false;
    bool covers_default_index = false;
};

struct CredentialCoverage {
    std::vector<StoredCredentialStatus> stored;
    std::vector<EnvCredentialSummary> env;
};

CredentialCoverage credentials_covering_url(std::vector<auth::CredentialRecord> records,
                                            std::vector<EnvCredentialSummary> env, platform::time::Instant now,
                                            const std::optional<std::string>& default_index);

// Whether some glob of the list matches the URL; globs that do not compile never match.
bool url_globs_match(const std::optional<std::string>& url, const std::vector<std::string>& globs);

} // namespace bundra::operations
