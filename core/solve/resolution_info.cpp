/*
 * Turns a usage into display text, lending its base path as a view for the call.
 */
#include "core/solve/resolution_info.hpp"

#include "core/model/usage_display.hpp"

namespace bundra::solve {

std::string usage_fmt(const ResolutionInfo& info) {
    std::optional<std::string_view> base;
    if (info.base_path) base = *info.base_path;
    return model::display_usage(info.usage, base);
}

} // namespace bundra::solve
