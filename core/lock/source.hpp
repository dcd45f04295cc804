#pragma once

#include "core/project/lock_source.hpp"

namespace bundra::lock {

// A locked project's recorded place, as the project kinds return it.
using Source = project::Source;

} // namespace bundra::lock
