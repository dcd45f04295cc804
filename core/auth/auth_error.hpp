#pragma once

#include "core/auth/bearer_selection.hpp"
#include "core/auth/credential_store_error.hpp"
#include "core/auth/probe_surface.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace bundra::auth {

struct AuthErrorVariants {
    struct NoStoredCredential {
        std::string index;
    };
    struct NotHttpIndex {
        std::string url;
    };
    struct InvalidIndexUrl {
        std::string message;
    };
    // Raised only with at least one rejection.
    struct ValidationRejected {
        std::string index;
        std::vector<SurfaceRejection> rejected;
        std::vector<std::string> challenge_schemes;
    };
    // `error`: the discovery failure with its causes, as text.
    struct WhoamiDiscoveryFailed {
        std::string index;
        std::string error;
    };
    struct NoAdvertisedApi {
        std::string index;
    };
    // Transparent: why no single token could be chosen for `whoami`.
    struct WhoamiCredential {
        WhoamiCredentialError error;
    };
    // Transparent: the credential store's error, its message and its cause.
    struct Store {
        CredentialStoreError error;
    };
    using Variant = std::variant<NoStoredCredential, NotHttpIndex, InvalidIndexUrl, ValidationRejected,
                                 WhoamiDiscoveryFailed, NoAdvertisedApi, WhoamiCredential, Store>;
};

// The error of the credential commands: deriving an index's credential key, validating and
// storing a login, choosing the one credential of `whoami`, and logout.
class AuthError final : public model::VariantError<AuthErrorVariants> {
public:
    using VariantError::VariantError;
    // From any one variant, as a returned or thrown value would be.

    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::auth
