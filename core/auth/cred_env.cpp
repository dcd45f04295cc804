/*
 * Gathers credentials from `BUNDRA_CRED_*` environment variables. Each variable name is split into
 * a label and the part it supplies, and the parts are collected per label in a CredEnvTable.
 * read_cred_env passes the table on only when each label forms a whole credential;
 * load_env_credentials then lists its patterns and compiles them into a glob set. The check has to
 * come before the listing, because cred_env_credential_list silently passes over labels without a
 * pattern and basic credentials with one half absent.
 */
#include "core/auth/cred_env.hpp"

#include "core/auth/log_targets.hpp"
#include "platform/log/logger.hpp"
#include "platform/text/utf8.hpp"
#include "platform/url/url.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>
#include <utility>

// Declared outside the namespace on purpose: inside it, the name would mean a different variable
// from the C library's `environ` and would not link.
extern char** environ;

namespace bundra::auth {

namespace {

constexpr std::string_view prefix = "BUNDRA_CRED_";

// Each suffix starts with the underscore that separates it from the label, and none is the ending
// of another, so the order of the search does not matter.
constexpr std::array<std::pair<std::string_view, CredEnvKind>, 3> suffixes{{
    {"_BASIC_USER", CredEnvKind::BasicUser},
    {"_BASIC_PASS", CredEnvKind::BasicPass},
    {"_BEARER_TOKEN", CredEnvKind::BearerToken},
}};

CredEnvClass malformed() { return CredEnvClass{CredEnvClass::Kind::Malformed}; }

CredEnvClass named(std::string_view name, CredEnvKind kind) {
    // `BUNDRA_CRED__BASIC_USER` ends up here: after the prefix only `_BASIC_USER` remains, which
    // leaves an empty label.
    if (name.empty()) return malformed();
    return CredEnvClass{CredEnvClass::Kind::Named, std::string(name), kind};
}

std::map<std::string, std::string>& kind_map(CredEnvTable& table, CredEnvKind kind) {
    switch (kind) {
    case CredEnvKind::BasicUser: return table.basic_user;
    case CredEnvKind::BasicPass: return table.basic_pass;
    case CredEnvKind::BearerToken: return table.bearer_token;
    case CredEnvKind::Url: break;
    }
    return table.url;
}

EnvCredentialError fail(std::string text) { return EnvCredentialError(std::move(text)); }

std::expected<void, EnvCredentialError> check_name(const CredEnvTable& table, const std::string& name) {
    const bool user = table.basic_user.contains(name);
    const bool pass = table.basic_pass.contains(name);
    const bool token = table.bearer_token.contains(name);
    if (!table.url.contains(name))
        return std::unexpected(fail(fmt::format("please specify URL pattern BUNDRA_CRED_{} for credential", name)));
    if (user != pass)
        return std::unexpected(fail(fmt::format(
            "please specify both (or neither) of BUNDRA_CRED_{0}_BASIC_USER and BUNDRA_CRED_{0}_BASIC_PASS", name)));
    // The check above made `user` and `pass` equal, so from here `user` speaks for the pair.
    // Having both schemes only warns, and both credentials go into the list.
    if (user && token)
        platform::log::warn(log_targets::cred_env, "BUNDRA_CRED_{} has multiple authentication schemes!", name);
    if (!user && !token)
        return std::unexpected(fail(fmt::format(
            "BUNDRA_CRED_{0} has no matching authentication scheme, please specify\n"
            "BUNDRA_CRED_{0}_BASIC_USER/BUNDRA_CRED_{0}_BASIC_PASS or\nBUNDRA_CRED_{0}_BEARER_TOKEN",
            name)));
    return {};
}

// Compares ASCII ranges directly, so the locale plays no part and each byte of a non-ASCII
// character becomes its own `_`.
std::string host_name_part(std::string_view host) {
    std::string name;
    for (const char c : host) {
        if (c >= 'a' && c <= 'z')
            name += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            name += c;
        else
            name += '_';
    }
    return name;
}

} // namespace

CredEnvClass classify_cred_env_var(std::string_view name) {
    // Lacks the final underscore of `prefix`, so the next test would take it for an unrelated
    // variable.
    if (name == "BUNDRA_CRED") return malformed();
    if (!name.starts_with(prefix)) return {};
    const std::string_view rest = name.substr(prefix.size());
    // Without a label the suffix has no leading underscore left to match. `BUNDRA_CRED_BASIC_USER`
    // would otherwise pass as the URL pattern of a credential named BASIC_USER.
    if (rest.empty() || rest == "BASIC_USER" || rest == "BASIC_PASS" || rest == "BEARER_TOKEN") return malformed();
    for (const auto& [suffix, kind] : suffixes) {
        if (rest.ends_with(suffix)) return named(rest.substr(0, rest.size() - suffix.size()), kind);
    }
    return named(rest, CredEnvKind::Url);
}

CredEnvTable scan_cred_env_vars(const std::vector<EnvVar>& vars) {
    CredEnvTable table;
    for (const auto& var : vars) {
        CredEnvClass found = classify_cred_env_var(var.name);
        if (found.kind == CredEnvClass::Kind::Malformed) table.malformed.push_back(var.name);
        // When a name occurs twice in `vars`, the later value replaces the earlier one.
        if (found.kind == CredEnvClass::Kind::Named) kind_map(table, found.var_kind)[found.name] = var.value;
    }
    // read_cred_env reports the first entry, so sorting makes its message independent of the order
    // of the environment.
    std::sort(table.malformed.begin(), table.malformed.end());
    return table;
}

std::vector<EnvVar> bundra_cred_environment() {
    std::vector<EnvVar> vars;
    // `environ` itself can be null, for instance after clearenv().
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        // A variable that is not text cannot be a credential of ours.
        if (equals == std::string_view::npos || !platform::text::is_valid_utf8(text)) continue;
        const std::string_view name = text.substr(0, equals);
        // Shorter than `prefix`, so that a bare `BUNDRA_CRED` gets through and can be reported as
        // malformed. A name like `BUNDRA_CREDX` gets through as well and is dropped by the
        // classifier.
        if (name.starts_with("BUNDRA_CRED"))
            vars.push_back(EnvVar{std::string(name), std::string(text.substr(equals + 1))});
    }
    return vars;
}

CredEnvTable scan_cred_env_vars() { return scan_cred_env_vars(bundra_cred_environment()); }

std::expected<CredEnvTable, EnvCredentialError> read_cred_env(const std::vector<EnvVar>& vars) {
    CredEnvTable table = scan_cred_env_vars(vars);
    if (!table.malformed.empty())
        return std::unexpected(fail(fmt::format(
            "{} has no label; env credentials need one, as in BUNDRA_CRED_MYINDEX\nwith "
            "BUNDRA_CRED_MYINDEX_BASIC_USER/BUNDRA_CRED_MYINDEX_BASIC_PASS or\nBUNDRA_CRED_MYINDEX_BEARER_TOKEN",
            table.malformed.front())));
    // Labels are collected from all four maps, since one that has a token but no pattern must be
    // reported too. The ordered set fixes which label is reported first.
    std::set<std::string> names;
    for (const auto* map : {&table.url, &table.basic_user, &table.basic_pass, &table.bearer_token})
        for (const auto& entry : *map) names.insert(entry.first);
    for (const auto& name : names) {
        if (auto checked = check_name(table, name); !checked) return std::unexpected(checked.error());
    }
    return table;
}

GlobCredentialList cred_env_credential_list(const CredEnvTable& table) {
    GlobCredentialList list;
    for (const auto& [name, pattern] : table.url) {
        const auto user = table.basic_user.find(name);
        const auto pass = table.basic_pass.find(name);
        if (user != table.basic_user.end() && pass != table.basic_pass.end()) {
            platform::log::debug(log_targets::root, "auth: env vars specify HTTP basic for URL glob `{}`", pattern);
            auth_policy_push_basic(list, pattern, user->second, pass->second);
        }
        if (const auto token = table.bearer_token.find(name); token != table.bearer_token.end()) {
            platform::log::debug(log_targets::root, "auth: env vars specify bearer token for URL glob `{}`", pattern);
            auth_policy_push_bearer(list, pattern, token->second, name);
        }
    }
    return list;
}

std::expected<GlobCredentials<HttpCredential>, EnvCredentialError> load_env_credentials(const std::vector<EnvVar>& vars) {
    auto table = read_cred_env(vars);
    if (!table) return std::unexpected(table.error());
    auto compiled = build_url_glob_set(cred_env_credential_list(*table));
    if (!compiled) return std::unexpected(fail(compiled.error().message()));
    return std::move(*compiled);
}

std::string suggest_credential_env_var_names(std::string_view index_url) {
    std::string name = "INDEX";
    const auto url = platform::url::Url::parse(index_url);
    if (url && url->host() && !url->host()->text.empty()) {
        name = host_name_part(url->host()->text);
        if (url->port()) name += fmt::format("_{}", *url->port());
    }
    // Reads the suggestion back through the classifier. The host `basic.user` gives BASIC_USER,
    // which would be malformed as a label, so BASIC_USER_0 is suggested instead.
    const CredEnvClass check = classify_cred_env_var(std::string(prefix) + name);
    if (check.kind != CredEnvClass::Kind::Named || check.var_kind != CredEnvKind::Url || check.name != name)
        name += "_0";
    return name;
}

} // namespace bundra::auth
