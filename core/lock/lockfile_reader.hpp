#pragma once

#include "core/lock/lock.hpp"
#include "core/lock/lockfile_error.hpp"

#include <expected>
#include <optional>
#include <string>

namespace bundra::lock {

// Reads the text of `bundra-lock.toml`: TOML first, then the format version (before anything else
// of the content), warnings for keys the format does not know (target `bundra_core::lock`), the
// lock's fields in any TOML layout, and last `validate_lock`. The lock keeps the file's order.
// A file in the layout this program writes is read to the same lock without building a document.
std::expected<Lock, LockfileError> parse_lockfile(std::string text);
// The same, given what reading `text` in the writer's layout gave (`read_generated_lockfile`).
std::expected<Lock, LockfileError> parse_lockfile(std::string text, std::optional<Lock> generated);

} // namespace bundra::lock
