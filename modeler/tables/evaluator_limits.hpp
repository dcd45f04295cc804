#pragma once

#include <cstdint>

namespace quarve::tables {

// The evaluator limits of the package, for every expression it evaluates: steps, then nesting depth.
inline constexpr std::int64_t evaluator_steps = 100000;
inline constexpr std::int64_t evaluator_depth = 1000;

} // namespace quarve::tables
