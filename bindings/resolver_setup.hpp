#pragma once

#include "bindings/argument_records.hpp"
#include "core/auth/auth_policy.hpp"
#include "core/project/runtime.hpp"
#include "core/resolve/combined_resolver.hpp"
#include "pyapi/python_error.hpp"

#include <optional>

namespace bundra::py {

// The resolver of one information or versions call, with what it shares.
struct CallResolver {
    resolve::CombinedResolver resolver;
    project::RuntimeHandle runtime;
    auth::SharedAuthPolicy policy;
};

// The HTTP client, the runtime, the index locations (only with a spec that allows indexes: the
// configuration of the current directory when `use_config`, the spec's URLs, the built-in and
// the default ones), the policy, then the standard resolver without a local environment. Runs
// without the interpreter lock; each failure is ready to raise.
pyapi::PyResult<CallResolver> resolver_setup(const std::optional<ResolutionSpec>& resolution,
                                             const auth::AuthSpec& spec);

} // namespace bundra::py
