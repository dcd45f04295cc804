#pragma once

#include "platform/http/client.hpp"
#include "platform/json/json_error.hpp"
#include "platform/time/instant.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace bundra::operations {

// Who a token authenticates as, from the index API's `v1/whoami` answer.
struct WhoamiIdentity {
    struct Subject {
        std::string type; // "user", "project", "oidc" or any other text, case kept
        std::string name;
    };
    struct Token {
        std::optional<std::string> name;
        std::optional<std::string> prefix;
        std::optional<platform::time::Instant> expires_at;
    };
    Subject subject;
    Token token;
};

platform::json::Result<WhoamiIdentity> parse_whoami_body(std::string_view body);

// The identity in a 200 answer of `v1/whoami`, whose body is read here (as text in the charset
// its content type names). Never fails: a body that cannot be received or parsed gives no
// identity and the reason goes to a debug record only.
std::optional<WhoamiIdentity> fetch_whoami(platform::http::Response& response);

} // namespace bundra::operations
