/*
 * Turns the cached Python bounds of a multiplicity into inclusive 64-bit bounds, with a warning
 * when they cross. The lower bound is read first, and the first failed read or conversion ends the
 * call with its error. Crossed bounds still count as a success: they are returned as read, and the
 * warning travels with them.
 */
#include "modeler/tables/multiplicity_bounds.hpp"

#include "modeler/bridge/method_calls.hpp"
#include "modeler/bridge/value_conversions.hpp"

#include <fmt/format.h>

#include <limits>

namespace quarve::tables {
namespace {

// Bounds outside the 32-bit range are reported as the largest 32-bit value.
std::int32_t reported_bound(std::int64_t bound) {
    if (bound < std::numeric_limits<std::int32_t>::min() || bound > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(bound);
}

} // namespace

MultiplicityWarning invalid_multiplicity_warning(std::int32_t lower, std::int32_t upper) {
    return {fmt::format("Invalid multiplicity: lower bound ({}) must be less than or equal to upper bound ({})", lower,
                        upper),
            lower, upper};
}

TablesResult<MultiplicityBounds> read_multiplicity_bounds(pyapi::Borrowed multiplicity) {
    auto lower_object = bridge::py_getattr(multiplicity, "cached_lower_bound");
    if (!lower_object) return std::unexpected(std::move(lower_object.error()));
    auto lower = bridge::to_int64(*lower_object);
    if (!lower) return std::unexpected(std::move(lower.error()));
    MultiplicityBounds bounds{*lower, std::nullopt, {}};
    auto upper_object = bridge::py_getattr(multiplicity, "cached_upper_bound");
    if (!upper_object) return std::unexpected(std::move(upper_object.error()));
    // None ends the read here, with `upper` left absent and no comparison made.
    if (pyapi::Borrowed(*upper_object).is_none()) return bounds;
    auto exclusive = bridge::to_int64(*upper_object);
    if (!exclusive) return std::unexpected(std::move(exclusive.error()));
    // From exclusive to inclusive: 5 becomes 4, and 0 becomes -1, which lies below a lower bound
    // of 0 and gives the warning. The smallest 64-bit value is kept, since subtracting 1 from it
    // would overflow.
    std::int64_t upper = *exclusive == std::numeric_limits<std::int64_t>::min() ? *exclusive : *exclusive - 1;
    bounds.upper = upper;
    if (upper < bounds.lower)
        bounds.warnings.push_back(invalid_multiplicity_warning(reported_bound(bounds.lower), reported_bound(upper)));
    return bounds;
}

} // namespace quarve::tables
