#pragma once

#include "platform/json/ordered_map.hpp"

#include <string>
#include <string_view>

namespace bundra::operations {

// Before a file is included again, drops the entries of the metadata's symbol index (symbol →
// file path) that point to it; paths are compared component by component, so `./a.sysml` and
// `a.sysml` differ while `a//b.sysml` and `a/b.sysml` agree. The kept entries keep their order;
// each dropped one is logged at debug (`bundra_core::commands::include`).
void prune_obsolete_index_symbols(platform::json::OrderedMap<std::string>& index, std::string_view included_path);

} // namespace bundra::operations
