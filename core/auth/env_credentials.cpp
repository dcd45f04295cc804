#include "core/auth/env_credentials.hpp"

#include "platform/log/logger.hpp"

#include <fmt/format.h>

#include <map>
#include <optional>

extern char** environ;

namespace bundra::auth {

namespace {

constexpr std::string_view log_target = "bundra_core::auth";
constexpr std::string_view prefix = "BUNDRA_CRED_";

struct LabelVars {
    std::optional<std::string> pattern;
    std::optional<std::string> user;
    std::optional<std::string> pass;
    std::optional<std::string> token;
};

using LabelField = std::optional<std::string> LabelVars::*;

// Which field of its label a variable fills; the label is what remains of the name.
LabelField field_for(std::string_view& label) {
    static constexpr std::pair<std::string_view, LabelField> suffixes[] = {
        {"_BASIC_USER", &LabelVars::user}, {"_BASIC_PASS", &LabelVars::pass}, {"_BEARER_TOKEN", &LabelVars::token}};
    for (const auto& [suffix, member] : suffixes) {
        if (label.ends_with(suffix)) {
            label.remove_suffix(suffix.size());
            return member;
        }
    }
    return &LabelVars::pattern;
}

std::string unlabelled_message(std::string_view name) {
    return fmt::format(
        "{} has no label; env credentials need one, as in BUNDRA_CRED_MYINDEX\nwith "
        "BUNDRA_CRED_MYINDEX_BASIC_USER/BUNDRA_CRED_MYINDEX_BASIC_PASS or\nBUNDRA_CRED_MYINDEX_BEARER_TOKEN",
        name);
}

std::expected<std::map<std::string, LabelVars>, EnvCredentialError> group_by_label(const std::vector<EnvVar>& vars) {
    std::map<std::string, LabelVars> labels;
    for (const auto& var : vars) {
        if (var.name == "BUNDRA_CRED") return std::unexpected(EnvCredentialError(unlabelled_message(var.name)));
        if (!var.name.starts_with(prefix)) continue;
        std::string_view label = std::string_view(var.name).substr(prefix.size());
        const LabelField field = field_for(label);
        if (label.empty()) return std::unexpected(EnvCredentialError(unlabelled_message(var.name)));
        labels[std::string(label)].*field = var.value;
    }
    return labels;
}

std::expected<void, EnvCredentialError> push_label(GlobCredentialList& list, const std::string& label,
                                                   const LabelVars& vars) {
    if (!vars.pattern)
        return std::unexpected(
            EnvCredentialError(fmt::format("please specify URL pattern BUNDRA_CRED_{} for credential", label)));
    if (vars.user.has_value() != vars.pass.has_value())
        return std::unexpected(EnvCredentialError(fmt::format(
            "please specify both (or neither) of BUNDRA_CRED_{0}_BASIC_USER and BUNDRA_CRED_{0}_BASIC_PASS", label)));
    if (!vars.user && !vars.token)
        return std::unexpected(EnvCredentialError(
            fmt::format("BUNDRA_CRED_{0} has no matching authentication scheme, please specify\n"
                        "BUNDRA_CRED_{0}_BASIC_USER/BUNDRA_CRED_{0}_BASIC_PASS or\nBUNDRA_CRED_{0}_BEARER_TOKEN",
                        label)));
    if (vars.user && vars.token)
        platform::log::warn(log_target, "BUNDRA_CRED_{} has multiple authentication schemes!", label);
    if (vars.user) {
        platform::log::debug(log_target, "auth: env vars specify HTTP basic for URL glob `{}`", *vars.pattern);
        auth_policy_push_basic(list, *vars.pattern, *vars.user, *vars.pass);
    }
    if (vars.token) {
        platform::log::debug(log_target, "auth: env vars specify bearer token for URL glob `{}`", *vars.pattern);
        auth_policy_push_bearer(list, *vars.pattern, *vars.token, label);
    }
    return {};
}

} // namespace

std::vector<EnvVar> bundra_cred_environment() {
    std::vector<EnvVar> vars;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = text.substr(0, equals);
        if (name == "BUNDRA_CRED" || name.starts_with(prefix))
            vars.push_back(EnvVar{std::string(name), std::string(text.substr(equals + 1))});
    }
    return vars;
}

std::expected<GlobCredentialList, EnvCredentialError> env_credential_list(const std::vector<EnvVar>& vars) {
    auto labels = group_by_label(vars);
    if (!labels) return std::unexpected(labels.error());
    GlobCredentialList list;
    for (const auto& [label, label_vars] : *labels) {
        if (auto pushed = push_label(list, label, label_vars); !pushed) return std::unexpected(pushed.error());
    }
    return list;
}

std::shared_ptr<const CredentialStore> open_credential_store_or_warn() {
    auto store = open_credential_store();
    if (store) return std::make_shared<const CredentialStore>(std::move(*store));
    platform::log::warn(log_target,
                        "credential store unavailable: {};\ncontinuing with `BUNDRA_CRED_*` credentials only",
                        store.error().message());
    return nullptr;
}

std::expected<std::shared_ptr<const AuthPolicy>, EnvCredentialError>
auth_policy_from_env(const std::vector<EnvVar>& vars, bool use_store) {
    auto list = env_credential_list(vars);
    if (!list) return std::unexpected(list.error());
    auto compiled = build_url_glob_set(std::move(*list));
    if (!compiled) return std::unexpected(EnvCredentialError(compiled.error().message()));
    auto store = use_store ? open_credential_store_or_warn() : nullptr;
    return std::make_shared<const AuthPolicy>(std::move(*compiled), std::move(store));
}

} // namespace bundra::auth
