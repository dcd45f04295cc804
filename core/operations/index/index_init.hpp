#pragma once

#include "core/operations/index/index_error.hpp"

#include <expected>
#include <string_view>

namespace bundra::operations {

// Creates an empty local index: the root directory with its parents, then `index.json` holding
// no projects. An existing `index.json` is left exactly as it was. The inner error is an
// `index::IndexInitError`; no hint is attached.
std::expected<void, IndexError> index_init(std::string_view index_root);

} // namespace bundra::operations
