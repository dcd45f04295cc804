/*
 * Fixes the user-facing texts of authentication errors and of the notes on challenge schemes. A
 * table compares whole messages, including their line breaks, and requires that none of those
 * errors has a source. Further tests cover the wrappers that pass on an inner error's message and
 * cause, and the helpers that sort schemes into supported and unsupported ones.
 */
#include "core/auth/auth_error.hpp"
#include "core/auth/challenge_note.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

// Begins with a newline because it is appended directly after `nothing was stored`.
const std::string kBasicParagraph =
    "\nthis index uses username/password (HTTP basic) authentication; configure\n"
    "`BUNDRA_CRED_<X>_BASIC_USER` / `BUNDRA_CRED_<X>_BASIC_PASS` environment\nvariables instead";

// Builds a rejection for one fixed index URL. Without schemes the message must end after `nothing
// was stored`, with no paragraph about authentication schemes.
auth::AuthError rejected(std::vector<auth::SurfaceRejection> rejections, std::vector<std::string> schemes = {}) {
    return auth::AuthError::ValidationRejected{"https://i/", std::move(rejections), std::move(schemes)};
}

TEST(AuthError, EveryMessage) {
    // A single rejection and a pair of them use different sentences. Only a 404 from the read
    // surface adds that no index may exist at the URL; a 404 from the API does not. Schemes are
    // compared without regard to case, and `Basic` with `BASIC` gives one paragraph, not two.
    // `Digest` gets a note of its own after the basic paragraph, while `Bearer` is supported and
    // goes unmentioned.
    const std::pair<auth::AuthError, std::string> cases[] = {
        {auth::AuthError::NoStoredCredential{"https://i/"}, "no stored credential for `https://i/`"},
        {auth::AuthError::NotHttpIndex{"ftp://i"},
         "`ftp://i`: not an HTTP(S) index; nothing to authenticate to\n(use an https:// index URL)"},
        {auth::AuthError::InvalidIndexUrl{"bad"}, "invalid index URL for credential storage: bad"},
        {auth::AuthError::WhoamiDiscoveryFailed{"https://i/", "boom\n  caused by: x\n"},
         "could not read the index configuration for `https://i/` (boom\n  caused by: x\n); cannot resolve its API"},
        {auth::AuthError::NoAdvertisedApi{"https://i/"},
         "index `https://i/` does not advertise an API (`api_root`) in its\ndiscovery configuration, so there is no "
         "identity endpoint to ask\n(a private index may also hide its configuration from clients it\ncannot "
         "authenticate)"},
        {rejected({{auth::ProbeSurface::Read, 404}}),
         "the index rejected the token for `https://i/`\n(`index.json` answered HTTP 404), or no index exists at this "
         "URL; nothing was stored"},
        {rejected({{auth::ProbeSurface::Read, 401}}),
         "the index rejected the token for `https://i/`\n(`index.json` answered HTTP 401); nothing was stored"},
        {rejected({{auth::ProbeSurface::Api, 404}}),
         "the index rejected the token for `https://i/`\n(`v1/whoami` answered HTTP 404); nothing was stored"},
        {rejected({{auth::ProbeSurface::Read, 403}, {auth::ProbeSurface::Api, 401}}),
         "credential for `https://i/` was rejected by the index read surface (`index.json`, HTTP 403) and the index "
         "API (`v1/whoami`, HTTP 401) and accepted by no surface;\nnothing was stored"},
        {rejected({{auth::ProbeSurface::Read, 401}}, {"Basic", "BASIC"}),
         "the index rejected the token for `https://i/`\n(`index.json` answered HTTP 401); nothing was stored" +
             kBasicParagraph},
        {rejected({{auth::ProbeSurface::Read, 401}}, {"Bearer", "bAsIc", "Digest"}),
         "the index rejected the token for `https://i/`\n(`index.json` answered HTTP 401); nothing was stored" +
             kBasicParagraph +
             "\nthe index requests the authentication scheme `Digest` in its challenge,\nwhich bundra does not "
             "support"},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(error.message(), message);
        // This holds for the discovery failure as well, whose chain is already part of its text.
        EXPECT_EQ(error.source(), nullptr);
    }
}

TEST(AuthError, StoreAndWhoamiChoiceAreTransparent) {
    const auto locked = std::make_shared<platform::MessageError>("locked");
    // The wrapper adds no sentence and no link of its own: source() leads straight to `locked`,
    // not to the store error in between.
    const auth::AuthError store = auth::AuthError::Store{auth::CredentialStoreError::backend_denied(locked)};
    EXPECT_EQ(store.message(), "the OS keyring denied access (it may be locked)");
    ASSERT_NE(store.source(), nullptr);
    EXPECT_EQ(store.source()->message(), "locked");

    // Of the two URLs, the message quotes the requested one and leaves out the index.
    const auth::AuthError none =
        auth::AuthError::WhoamiCredential{auth::WhoamiCredentialError::none("https://i/v1/whoami", "https://i/")};
    EXPECT_EQ(none.message(), "no credential matches `https://i/v1/whoami`");
    EXPECT_EQ(none.source(), nullptr);
}

TEST(ChallengeNote, NamesOnlyUnsupportedSchemes) {
    // With nothing but supported schemes there is no note at all, rather than an empty one;
    // `basic` is recognised in lower case.
    EXPECT_EQ(auth::unsupported_challenge_note({"Bearer", "basic"}), std::nullopt);
    // Several unsupported schemes share one note, in the order given and with the plural
    // `schemes`.
    EXPECT_EQ(auth::unsupported_challenge_note({"Digest", "Negotiate"}),
              "the index requests the authentication schemes `Digest`, `Negotiate` in its challenge,\nwhich bundra "
              "does not support");
    EXPECT_FALSE(auth::has_basic_challenge({"Bearer", "Digest"}));
}

} // namespace
} // namespace bundra::operations
