#pragma once

#include "bindings/registered_errors.hpp"
#include "core/auth/rejection_hint.hpp"
#include "core/resolve/usage_resolution_error.hpp"

#include <type_traits>
#include <variant>

namespace bundra::py {

// The exception for a usage that could not be looked up: `not_found` for a project no resolver
// found; for a resolver failure, the class `auth_rejection_message` chooses (a 401 or 403 gets an
// explanation drawn from the policy); `resolution` otherwise. `describe` tells, for the
// resolver's error, what the rejection explanation needs to know. May run with the interpreter
// lock released: the raisers take it themselves.
template <class E, class Describe>
pyapi::PythonError resolution_error_to_python(const resolve::UsageResolutionError<E>& error, const auth::AuthSpec& spec,
                                              const auth::GlobCredentials<auth::HttpCredential>& url_credentials,
                                              Describe&& describe) {
    std::string text = platform::format_error_chain(error);
    return std::visit(
        [&](const auto& variant) -> pyapi::PythonError {
            using V = std::decay_t<decltype(variant)>;
            if constexpr (std::is_same_v<V, typename resolve::UsageResolutionError<E>::NotFound>) {
                return raise_not_found_error(text);
            } else if constexpr (std::is_same_v<V, typename resolve::UsageResolutionError<E>::Resolution>) {
                auth::RaisedFailure raised =
                    auth::auth_rejection_message(describe(variant.error), text, spec, url_credentials);
                switch (raised.raised_class) {
                case auth::RaisedClass::Auth: return raise_auth_error(raised.message);
                case auth::RaisedClass::IndexProtocol: return raise_index_protocol_error(raised.message);
                case auth::RaisedClass::Resolution: break;
                }
                return raise_resolution_error(raised.message);
            } else {
                return raise_resolution_error(text);
            }
        },
        error.variant());
}

} // namespace bundra::py
