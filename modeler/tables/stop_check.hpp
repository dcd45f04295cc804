#pragma once

#include "modeler/tables/tables_result.hpp"

#include <functional>

namespace quarve::tables {

// Asked by a long plan at fixed points; an error stops the plan with that error. A front end
// that streams a view can stop a load that was superseded.
using StopCheck = std::function<TablesResult<void>()>;

// The check of this library's own renders: they are never superseded, so nothing stops them.
inline TablesResult<void> never_stop() { return {}; }

} // namespace quarve::tables
