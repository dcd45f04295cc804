/*
 * Checks what a rejected fetch turns into: a class to raise and a message. Statuses 401 and 403
 * get a hint appended to the original message, while the other failures tested keep it unchanged.
 * The wording of the hint follows the kind of the specification and, for `env`, which bearer globs
 * match the URL.
 */
#include "core/auth/rejection_hint.hpp"

#include <gtest/gtest.h>

namespace bundra::auth {
namespace {

using Form = RejectedFetch::Form;
const std::string kIndexUrl = "https://index.example/index.json";

GlobCredentials<HttpCredential> env_policy() {
    GlobCredentialList list;
    auth_policy_push_basic(list, "https://basic.example/**", "u", "p");
    auth_policy_push_bearer(list, "https://index.example/**", "t1", "IDX");
    auth_policy_push_bearer(list, "https://*.example/index.json", "t2", "ALL");
    auth_policy_push_bearer(list, "https://one.example/**", "t3", "ONE");
    return build_url_glob_set(std::move(list)).value();
}

TEST(AuthRejectionMessage, ClassifiesFailures) {
    const AuthSpec none{.kind = "none"};
    // For `Status` the number decides: 404 and 500 are protocol failures, 401 is an authentication
    // one.
    const std::vector<std::pair<RejectedFetch, RaisedClass>> cases = {
        {{Form::NotIndexProtocol}, RaisedClass::Resolution},
        {{Form::NoResponse, 0, kIndexUrl}, RaisedClass::Resolution},
        {{Form::Status, 404, kIndexUrl}, RaisedClass::IndexProtocol},
        {{Form::Status, 500, kIndexUrl}, RaisedClass::IndexProtocol},
        {{Form::InvalidJson, 0, kIndexUrl}, RaisedClass::IndexProtocol},
        {{Form::UnreadableBody, 0, kIndexUrl}, RaisedClass::IndexProtocol},
        {{Form::IndexProtocolOther}, RaisedClass::IndexProtocol},
        {{Form::Status, 401, kIndexUrl}, RaisedClass::Auth},
    };
    for (const auto& [failure, raised] : cases) {
        const auto result = auth_rejection_message(failure, "msg", none, {});
        EXPECT_EQ(result.raised_class, raised) << static_cast<int>(failure.form) << " " << failure.status;
        // An authentication failure has a hint added, which the next test compares in full.
        if (raised != RaisedClass::Auth) {
            EXPECT_EQ(result.message, "msg");
        }
    }
}

TEST(AuthRejectionMessage, HintsByKind) {
    const RejectedFetch forbidden{Form::Status, 403, kIndexUrl};
    EXPECT_EQ(auth_rejection_message(forbidden, "msg", {.kind = "none"}, {}).message,
              "msg\n  no credentials were configured for `" + kIndexUrl +
                  "`;\npass `auth=AuthPolicy.bearer(...)`, `AuthPolicy.basic(...)` or `AuthPolicy.from_env()`");
    // The compiled credentials are empty here, so the glob in the hint comes from the
    // specification.
    EXPECT_EQ(auth_rejection_message(forbidden, "msg", {.kind = "bearer", .url_glob = "https://x/**"}, {}).message,
              "msg\n  the bearer credential for URL glob `https://x/**`\nwas rejected by, or does not match, `" +
                  kIndexUrl + "`");

    const auto policy = env_policy();
    const AuthSpec env{.kind = "env"};
    EXPECT_EQ(auth_rejection_message({Form::Status, 401, "https://one.example/x"}, "msg", env, policy).message,
              "msg\n  the bearer token in `BUNDRA_CRED_ONE_BEARER_TOKEN` (URL glob\n`BUNDRA_CRED_ONE`) was rejected by "
              "`https://one.example/x`");
    // With two matches the hint blames neither; it lists the labels in the order they were pushed.
    EXPECT_EQ(auth_rejection_message({Form::Status, 401, kIndexUrl}, "msg", env, policy).message,
              "msg\n  several `BUNDRA_CRED_*` URL globs match `" + kIndexUrl +
                  "`:\n`BUNDRA_CRED_IDX`, `BUNDRA_CRED_ALL`");
    // The basic glob does match this URL, but the hint speaks of bearer tokens only.
    EXPECT_EQ(auth_rejection_message({Form::Status, 401, "https://basic.example/x"}, "msg", env, policy).message,
              "msg\n  no `BUNDRA_CRED_*` bearer token matches `https://basic.example/x`");
}

} // namespace
} // namespace bundra::auth
