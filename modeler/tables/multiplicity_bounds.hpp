#pragma once

#include "modeler/tables/tables_result.hpp"
#include "pyapi/borrowed.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarve::tables {

// A multiplicity whose upper bound lies below its lower bound.
struct MultiplicityWarning {
    std::string message;
    std::int32_t lower = 0;
    std::int32_t upper = 0;
};

MultiplicityWarning invalid_multiplicity_warning(std::int32_t lower, std::int32_t upper);

struct MultiplicityBounds {
    std::int64_t lower = 0;
    // Inclusive; absent means unbounded.
    std::optional<std::int64_t> upper;
    // At most one warning.
    std::vector<MultiplicityWarning> warnings;
};

// The cached bounds of a multiplicity object (`cached_lower_bound`, and `cached_upper_bound`,
// which the package keeps exclusive or None). Call it only when `has_cached_bounds` is true.
TablesResult<MultiplicityBounds> read_multiplicity_bounds(pyapi::Borrowed multiplicity);

} // namespace quarve::tables
