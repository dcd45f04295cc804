#pragma once

#include "core/auth/auth_error.hpp"
#include "core/auth/credential_store.hpp"
#include "core/operations/auth/index_credential_key.hpp"
#include "core/operations/auth/login_event.hpp"
#include "platform/http/client.hpp"

#include <expected>
#include <string>
#include <variant>
#include <vector>

namespace bundra::operations {

struct LoginStored {
    std::string key;
    std::vector<std::string> patterns;
    std::vector<auth::ProbeSurface> validated; // the surfaces that accepted the token
};

// The operating system offers no keyring: nothing was stored and, when this comes from the
// start of the login, the token was sent nowhere.
struct LoginNotStored {
    std::string key;
    std::vector<std::string> patterns;
    std::string reason; // the keyring failure's message
};

using LoginOutcome = std::variant<LoginStored, LoginNotStored>;

// Validates a bearer token against the index's read surface and API and stores it under the
// index's key, replacing a record with the same key. A token that some surface rejected and
// none accepted is refused and not stored. `client` is the operation's client, used for the
// discovery without credentials.
std::expected<LoginOutcome, auth::AuthError> login_validate_and_store(const auth::CredentialStore& store,
                                                                const IndexCredentialKey& index, std::string token,
                                                                const platform::http::Client& client,
                                                                LoginReporter& reporter);

} // namespace bundra::operations
