#pragma once

#include "platform/text/text_table.hpp"

#include <cstddef>
#include <optional>

namespace bundra::env {

// The type of each name in the open directory `dir` as one listing tells it (`DT_DIR`, `DT_LNK`,
// …; `DT_UNKNOWN` where the file system does not say). Nothing when the listing fails, or when it
// holds more than `most` names: a directory grown past what the caller expects then costs it no
// more than asking of each name it needs.
std::optional<platform::text::TextTable<unsigned char>> listed_entry_types(int dir, std::size_t most);

} // namespace bundra::env
