#pragma once

#include "bindings/operation_outcome.hpp"
#include "core/auth/auth_policy.hpp"
#include "core/auth/auth_spec.hpp"
#include "platform/error/error.hpp"

namespace bundra::py {

// A failed lock computation as the lock function raises it. The message is the failure's text
// with its causes on one line. A solve whose retrieval failed on an HTTP request goes to the
// rejection explanation (the `auth` class for 401 and 403, with a hint chosen by the spec);
// any other failed solve is `Solve` with the solver's report, conflicts and kind; everything
// else is the registered `project` class. Runs without the interpreter lock.
OperationFailure classify_lock_failure(const platform::Error& failure, const auth::AuthSpec& spec,
                                       const auth::AuthPolicy& policy);

} // namespace bundra::py
