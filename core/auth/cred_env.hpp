#pragma once

#include "core/auth/glob_credentials.hpp"
#include "core/auth/http_credential.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::auth {

// One variable of the process environment, by name.
struct EnvVar {
    std::string name;
    std::string value;
};

// The process's variables whose names begin with `BUNDRA_CRED` (the unlabelled `BUNDRA_CRED`
// itself included), in no particular order; variables that are not UTF-8 are left out.
std::vector<EnvVar> bundra_cred_environment();

// Why the `BUNDRA_CRED_*` variables could not be read; the message says which to fix.
class EnvCredentialError final : public platform::Error {
public:
    explicit EnvCredentialError(std::string text) : text_(std::move(text)) {}
    std::string message() const override { return text_; }

private:
    std::string text_;
};

// What a `BUNDRA_CRED_<NAME>...` variable gives its credential NAME.
enum class CredEnvKind { BasicUser, BasicPass, BearerToken, Url };

// How one environment variable name reads as a credential variable.
struct CredEnvClass {
    enum class Kind { NotCredential, Malformed, Named };
    Kind kind = Kind::NotCredential;
    std::string name{}; // Named only: the NAME, exactly as written
    CredEnvKind var_kind = CredEnvKind::Url;
};

// The credential variables of an environment: the names no credential can be formed from
// (sorted by bytes) and, per kind, NAME -> value.
struct CredEnvTable {
    std::vector<std::string> malformed;
    std::map<std::string, std::string> url;
    std::map<std::string, std::string> basic_user;
    std::map<std::string, std::string> basic_pass;
    std::map<std::string, std::string> bearer_token;

    bool empty() const {
        return malformed.empty() && url.empty() && basic_user.empty() && basic_pass.empty() && bearer_token.empty();
    }
};

CredEnvClass classify_cred_env_var(std::string_view name);

// The table of the given variables, with no consistency check.
CredEnvTable scan_cred_env_vars(const std::vector<EnvVar>& vars);
// ...of the process environment; variables whose name or value is not UTF-8 are skipped.
CredEnvTable scan_cred_env_vars();

// The table once every NAME forms a whole credential; the first inconsistency (malformed names
// first, then NAMEs in byte order) is the error. Warns about a NAME with two schemes.
std::expected<CredEnvTable, EnvCredentialError> read_cred_env(const std::vector<EnvVar>& vars);

// The (pattern, credential) pairs of a checked table: per NAME its basic credential, then its
// bearer token labelled with the NAME.
GlobCredentialList cred_env_credential_list(const CredEnvTable& table);

// The compiled credentials of the variables; an inconsistency or an invalid pattern (its glob
// message, unchanged) is the error.
std::expected<GlobCredentials<HttpCredential>, EnvCredentialError> load_env_credentials(const std::vector<EnvVar>& vars);

// A credential NAME for hints about the index at `index_url`: its host upper-cased with every
// other character than letters and digits as "_", plus "_<port>" for a port other than the
// scheme's; `INDEX` when there is no host. Never one that would read back as another kind.
std::string suggest_credential_env_var_names(std::string_view index_url);

} // namespace bundra::auth
