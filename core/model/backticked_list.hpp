#pragma once

#include <string>
#include <vector>

namespace bundra::model {

// "`a`, `b`" for the keys of a JSON object in their order, "no keys" for none: names the keys
// of a usage object that no usage form recognises.
std::string join_backticked_list(const std::vector<std::string>& keys);

} // namespace bundra::model
