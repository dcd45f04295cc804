#pragma once

#include "core/auth/probe_surface.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace bundra::operations {

// What a login met that does not fail it; the caller turns these into log records.
struct LoginEvent {
    // A stored record already has the key; sent just before storing.
    struct Replacing {
        std::string key;
    };
    // The credential is scoped to the URL-derived pattern only.
    struct DiscoveryFailed {
        std::string message;
    };
    // Probes never follow redirects.
    struct Redirected {
        auth::ProbeSurface surface;
        std::string location;
    };
    struct ProbeFailed {
        auth::ProbeSurface surface;
        std::string message;
    };
    struct RateLimited {
        auth::ProbeSurface surface;
    };
    // A surface rejected the token while another accepted it.
    struct Rejected {
        auth::ProbeSurface surface;
        std::uint16_t status;
        std::vector<std::string> challenge_schemes;
    };
    using Variant = std::variant<Replacing, DiscoveryFailed, Redirected, ProbeFailed, RateLimited, Rejected>;

    Variant variant;
};

// Receives the events of one login, in order, on the login's thread.
class LoginReporter {
public:
    virtual ~LoginReporter() = default;
    virtual void report(const LoginEvent& event) = 0;
};

} // namespace bundra::operations
