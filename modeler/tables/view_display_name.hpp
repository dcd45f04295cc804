#pragma once

#include "modeler/bridge/model_wrapper.hpp"

#include <string>
#include <string_view>

namespace quarve::tables {

// How messages name a view: its qualified name text, or the path it was asked for when the
// name cannot be read.
std::string display_name_of_view(bridge::ViewUsageRef view, std::string_view view_path);

} // namespace quarve::tables
