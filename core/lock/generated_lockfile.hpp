#pragma once

#include "core/lock/lock.hpp"

#include <optional>
#include <string_view>

namespace bundra::lock {

// The lock of a lockfile in exactly the layout `lock_to_toml` writes, its format version the
// current one, read without building a document; none for any other text, which the full reader
// then reads (and faults there, with their positions). What it reads is what the full reader
// would read from the same text, before validation. Every byte is read as it goes, so a text it
// reads is valid UTF-8.
std::optional<Lock> read_generated_lockfile(std::string_view text);

} // namespace bundra::lock
