#pragma once

#include "core/operations/index/index_error.hpp"

#include <expected>
#include <string_view>

namespace bundra::operations {

// Marks every entry of `version` (compared as text) of the project `iri` yanked in its
// `versions.json`; its files stay, so existing locks can still fetch it. The inner error is an
// `IndexYankError`.
std::expected<void, IndexError> index_yank(std::string_view iri, std::string_view version,
                                                      std::string_view index_root);

} // namespace bundra::operations
