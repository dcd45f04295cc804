/*
 * Names the failing path first and the root it was measured against second.
 */
#include "core/config/no_common_prefix.hpp"

#include <fmt/format.h>

namespace bundra::config {

std::string NoCommonPrefix::message() const {
    return fmt::format("unable to relativize path `{}` with respect to `{}`", path_, root_);
}

} // namespace bundra::config
