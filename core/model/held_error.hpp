#pragma once

#include "platform/error/error.hpp"

namespace bundra::model {

// The error that a variant holds. Variants are always built with their error, so an empty
// pointer is a programming error and throws `platform::InternalError`.
const platform::Error& held_error(const platform::ErrorPtr& error);

} // namespace bundra::model
