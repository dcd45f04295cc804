#pragma once

#include "core/auth/credential_blob.hpp"
#include "platform/time/instant.hpp"

#include <string>
#include <vector>

namespace bundra::cli {

// What to do when the keyring refuses the grown credential blob: use a smaller token or remove
// a login, naming the logins that have expired.
std::string store_full_message(const std::vector<auth::CredentialRecord>& records, platform::time::Instant now);

} // namespace bundra::cli
