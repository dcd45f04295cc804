#pragma once

#include "core/auth/rejection_hint.hpp"
#include "platform/error/error.hpp"

namespace bundra::py {

// What a resolver or solver failure says about the request behind it, for the explanation of a
// rejected request: the first index failure in the error's chain, told by the kind of its
// document request (no response, an unwanted status, an unreadable or invalid body), or a
// failure that is not the index client's.
auth::RejectedFetch describe_rejected_fetch(const platform::Error& error);

} // namespace bundra::py
