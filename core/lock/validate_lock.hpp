#pragma once

#include "core/lock/lock_validation_error.hpp"
#include "core/lock/lock.hpp"

#include <expected>

namespace bundra::lock {

// The consistency of a lock, first problem first: the format version; unique first identifiers
// (one project may have none) and symbol names exported once; every usage equal to some first
// identifier; source paths relative, URLs absolute IRIs, digests 64 small hexadecimal digits.
// A version that is not a semantic version only costs a warning (target `bundra_core::lock`).
std::expected<void, LockValidationError> validate_lock(const Lock& lock);

} // namespace bundra::lock
