#pragma once

#include <string_view>

namespace bundra::project {

// Every kind that needs both project files for a checksum says this when one is missing.
inline constexpr std::string_view kMissingInfoMetaText = "project is missing `.project.json` and/or `.meta.json` files";

} // namespace bundra::project
