/*
 * Checks how a list of environment variables becomes URL patterns with credentials, and how a
 * short specification becomes a policy. The variables go in as name and value pairs, so each test
 * states its whole input. Two helpers flatten a result to a string, which lets one comparison
 * cover both that a call failed and how it words the failure. The last case joins the halves: a
 * policy of kind `env` reports the same failure as the list builder.
 */
#include "core/auth/auth_spec.hpp"
#include "core/auth/env_credentials.hpp"

#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

namespace bundra::auth {
namespace {

// An unexpected success comes back as text too, so it shows as a readable mismatch.
std::string failure(const std::vector<EnvVar>& vars) {
    auto list = env_credential_list(vars);
    return list ? std::string("(no failure)") : list.error().message();
}

TEST(EnvCredentials, ClassifiesVariablesByLabel) {
    auto logger = std::make_shared<platform::log::CaptureLogger>();
    platform::log::ScopedLoggerForTesting scoped(logger, platform::log::LevelFilter::Trace);
    // B comes before A_B here but after it in the result, so the input order is not kept. A_B has
    // to be read as one label, and OTHER lacks the prefix and is ignored.
    auto list = env_credential_list({{"BUNDRA_CRED_B", "https://b.example/**"},
                                     {"BUNDRA_CRED_B_BASIC_USER", "user"},
                                     {"BUNDRA_CRED_B_BASIC_PASS", "pass-secret"},
                                     {"BUNDRA_CRED_B_BEARER_TOKEN", "token-secret"},
                                     {"BUNDRA_CRED_A_B", "https://a.example/**"},
                                     {"BUNDRA_CRED_A_B_BEARER_TOKEN", "a-token"},
                                     {"OTHER", "x"}});
    ASSERT_TRUE(list.has_value()) << list.error().message();
    // B has both a password pair and a token, so its pattern appears twice, basic first. Patterns
    // and credentials are parallel: index 2 is B's token in both.
    EXPECT_EQ(list->patterns,
              (std::vector<std::string>{"https://a.example/**", "https://b.example/**", "https://b.example/**"}));
    EXPECT_EQ(list->credentials[0].label(), "A_B");
    EXPECT_TRUE(list->credentials[1].is_basic());
    EXPECT_EQ(list->credentials[2].token(), "token-secret");
    EXPECT_EQ(list->credentials[2].label(), "B");
    bool warned = false;
    // The password and B's token both contain the word searched for, and Trace level keeps even
    // the most detailed records.
    for (const auto& entry : logger->entries()) {
        EXPECT_EQ(entry.message.find("secret"), std::string::npos) << entry.message;
        warned |= entry.message == "BUNDRA_CRED_B has multiple authentication schemes!";
    }
    EXPECT_TRUE(warned);
}

TEST(EnvCredentials, Failures) {
    EXPECT_EQ(failure({{"BUNDRA_CRED_", "x"}}),
              "BUNDRA_CRED_ has no label; env credentials need one, as in BUNDRA_CRED_MYINDEX\nwith "
              "BUNDRA_CRED_MYINDEX_BASIC_USER/BUNDRA_CRED_MYINDEX_BASIC_PASS or\nBUNDRA_CRED_MYINDEX_BEARER_TOKEN");
    EXPECT_TRUE(failure({{"BUNDRA_CRED", "x"}}).starts_with("BUNDRA_CRED has no label;"));
    // The label between the two underscores is empty, and the message names the whole variable.
    EXPECT_TRUE(failure({{"BUNDRA_CRED__BEARER_TOKEN", "x"}}).starts_with("BUNDRA_CRED__BEARER_TOKEN has no label;"));
    EXPECT_EQ(failure({{"BUNDRA_CRED_X_BEARER_TOKEN", "t"}}),
              "please specify URL pattern BUNDRA_CRED_X for credential");
    // Half a pair fails even though the pattern is present.
    EXPECT_EQ(failure({{"BUNDRA_CRED_X", "g"}, {"BUNDRA_CRED_X_BASIC_USER", "u"}}),
              "please specify both (or neither) of BUNDRA_CRED_X_BASIC_USER and BUNDRA_CRED_X_BASIC_PASS");
    EXPECT_EQ(failure({{"BUNDRA_CRED_X", "g"}}),
              "BUNDRA_CRED_X has no matching authentication scheme, please specify\n"
              "BUNDRA_CRED_X_BASIC_USER/BUNDRA_CRED_X_BASIC_PASS or\nBUNDRA_CRED_X_BEARER_TOKEN");
}

std::string spec_failure(const AuthSpec& spec) {
    auto policy = build_auth_policy_from_spec(spec, {});
    return policy ? std::string("(no failure)") : policy.error().message();
}

TEST(AuthSpec, PoliciesAndTheirFailures) {
    auto bearer =
        build_auth_policy_from_spec({.kind = "bearer", .url_glob = "https://i.example/**", .secret = "t"}, {});
    ASSERT_TRUE(bearer.has_value());
    EXPECT_EQ((*bearer)->url_credentials().credentials.at(0).label(), "python");
    EXPECT_EQ((*bearer)->store(), nullptr);

    auto none = build_auth_policy_from_spec({.kind = "none"}, {});
    ASSERT_TRUE(none.has_value());
    // Kind `none` is a valid policy with nothing in it, not a failure.
    EXPECT_TRUE((*none)->url_credentials().patterns.empty());

    EXPECT_EQ(spec_failure({.kind = "basic", .url_glob = "g", .secret = "s"}), "incomplete AuthPolicy specification");
    EXPECT_EQ(spec_failure({.kind = "token"}), "unknown AuthPolicy kind `token`");
    // The glob is compiled while the policy is built, so a bad one surfaces before any request.
    EXPECT_EQ(spec_failure({.kind = "bearer", .url_glob = "https://x/{a", .secret = "t"}),
              "invalid URL glob `https://x/{a`: error parsing glob 'https://x/{a': unclosed alternate group; missing "
              "'}' (maybe escape '{' with '[{]'?)");

    auto env = build_auth_policy_from_spec({.kind = "env"}, {{"BUNDRA_CRED_X", "g"}});
    ASSERT_FALSE(env.has_value());
    EXPECT_TRUE(env.error().message().starts_with("BUNDRA_CRED_X has no matching authentication scheme"));
}

} // namespace
} // namespace bundra::auth
