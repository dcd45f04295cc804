#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform::fs {

// The roots a file's or directory's links may lead into, asked for only when a link is found:
// finding them (a workspace's membership, say) costs more than the open.
using LinkRootsOf = std::function<std::vector<std::string>()>;

} // namespace platform::fs
