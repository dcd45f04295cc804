#include "core/auth/cred_env.hpp"

#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

namespace bundra::auth {
namespace {

using ClassKind = CredEnvClass::Kind;

TEST(CredEnv, ClassifiesNames) {
    struct Case {
        std::string_view name;
        ClassKind kind;
        std::string_view label;
        CredEnvKind var_kind;
    };
    const Case cases[] = {
        {"HOME", ClassKind::NotCredential, "", CredEnvKind::Url},
        {"BUNDRA_CREDX", ClassKind::NotCredential, "", CredEnvKind::Url},
        {"BUNDRA_CRED", ClassKind::Malformed, "", CredEnvKind::Url},
        {"BUNDRA_CRED_", ClassKind::Malformed, "", CredEnvKind::Url},
        {"BUNDRA_CRED_BASIC_USER", ClassKind::Malformed, "", CredEnvKind::Url},
        {"BUNDRA_CRED_BEARER_TOKEN", ClassKind::Malformed, "", CredEnvKind::Url},
        {"BUNDRA_CRED__BASIC_PASS", ClassKind::Malformed, "", CredEnvKind::Url},
        {"BUNDRA_CRED_X", ClassKind::Named, "X", CredEnvKind::Url},
        {"BUNDRA_CRED_my_idx_BASIC_USER", ClassKind::Named, "my_idx", CredEnvKind::BasicUser},
        {"BUNDRA_CRED_X_BASIC_PASS", ClassKind::Named, "X", CredEnvKind::BasicPass},
        {"BUNDRA_CRED_X_BEARER_TOKEN", ClassKind::Named, "X", CredEnvKind::BearerToken},
        // Each suffix begins with its underscore.
        {"BUNDRA_CRED_XBASIC_USER", ClassKind::Named, "XBASIC_USER", CredEnvKind::Url},
    };
    for (const auto& c : cases) {
        const CredEnvClass found = classify_cred_env_var(c.name);
        EXPECT_EQ(found.kind, c.kind) << c.name;
        if (c.kind != ClassKind::Named) continue;
        EXPECT_EQ(found.name, c.label) << c.name;
        EXPECT_EQ(found.var_kind, c.var_kind) << c.name;
    }
}

std::string read_failure(const std::vector<EnvVar>& vars) {
    auto table = read_cred_env(vars);
    return table ? std::string("(no failure)") : table.error().message();
}

TEST(CredEnv, ConsistencyChecksNameTheFirstProblem) {
    EXPECT_EQ(read_failure({}), "(no failure)");
    // The malformed name wins over valid credentials, and the first in byte order is named.
    EXPECT_TRUE(read_failure({{"BUNDRA_CRED_A", "g"},
                              {"BUNDRA_CRED_A_BEARER_TOKEN", "t"},
                              {"BUNDRA_CRED_BEARER_TOKEN", "t"},
                              {"BUNDRA_CRED_", "t"}})
                    .starts_with("BUNDRA_CRED_ has no label;"));
    // Two incomplete NAMEs: the one that sorts first is named.
    EXPECT_EQ(read_failure({{"BUNDRA_CRED_b", "g"}, {"BUNDRA_CRED_B_BEARER_TOKEN", "t"}}),
              "please specify URL pattern BUNDRA_CRED_B for credential");
    EXPECT_EQ(read_failure({{"BUNDRA_CRED_Y", "g"}, {"BUNDRA_CRED_Y_BASIC_PASS", "p"}}),
              "please specify both (or neither) of BUNDRA_CRED_Y_BASIC_USER and BUNDRA_CRED_Y_BASIC_PASS");
}

TEST(CredEnv, LoadsBothSchemesOfOneNameAndLogsNoSecret) {
    auto logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scoped(logger, platform::log::LevelFilter::Trace);
    auto credentials = load_env_credentials({{"BUNDRA_CRED_IDX", "https://i.example/**"},
                                             {"BUNDRA_CRED_IDX_BASIC_USER", "user-secret"},
                                             {"BUNDRA_CRED_IDX_BASIC_PASS", "pass-secret"},
                                             {"BUNDRA_CRED_IDX_BEARER_TOKEN", "token-secret"}});
    ASSERT_TRUE(credentials.has_value()) << credentials.error().message();
    ASSERT_EQ(credentials->credentials.size(), 2u);
    EXPECT_TRUE(credentials->credentials[0].is_basic());
    EXPECT_EQ(credentials->credentials[1].label(), "IDX");
    int warnings = 0;
    for (const auto& entry : logger->entries()) {
        EXPECT_EQ(entry.message.find("secret"), std::string::npos) << entry.message;
        if (entry.message == "BUNDRA_CRED_IDX has multiple authentication schemes!") {
            ++warnings;
            EXPECT_EQ(entry.target, "bundra::cred_env");
        }
    }
    EXPECT_EQ(warnings, 1);

    auto invalid = load_env_credentials({{"BUNDRA_CRED_G", "https://x/{a"}, {"BUNDRA_CRED_G_BEARER_TOKEN", "t"}});
    ASSERT_FALSE(invalid.has_value());
    EXPECT_TRUE(invalid.error().message().starts_with("error parsing glob 'https://x/{a'")) << invalid.error().message();
}

TEST(CredEnv, SuggestsNamesFromIndexUrls) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"https://index.example.com/", "INDEX_EXAMPLE_COM"},
        {"http://127.0.0.1:8080/idx/", "127_0_0_1_8080"},
        {"https://index.example.com:443/", "INDEX_EXAMPLE_COM"},
        {"not a url", "INDEX"},
        {"https://basic.user/", "BASIC_USER_0"},
        {"https://my-index.bearer.token/", "MY_INDEX_BEARER_TOKEN_0"},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(suggest_credential_env_var_names(url), name) << url;
}

} // namespace
} // namespace bundra::auth
