/*
 * Words the failure to relativize a path, with the path before its base.
 */
#include "core/model/no_common_prefix.hpp"

#include <fmt/format.h>

namespace bundra::model {

std::string NoCommonPrefix::message() const {
    return fmt::format("unable to relativize path `{}` with respect to `{}`", path_, root_);
}

} // namespace bundra::model
