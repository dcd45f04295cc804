#pragma once

#include "platform/error/error.hpp"
#include "platform/json/json_value.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace bundra::model {

// The rejection of a text that begins like a `pkg:bundra/` package URL, or nothing when the
// text is no package URL or a canonical one.
std::optional<platform::ErrorPtr> bundra_purl_rejection(std::string_view text);

// The identifier that a path usage's publisher and name stand for.
std::string path_usage_identifier(std::string_view publisher, std::string_view name);

// The keys of a usage object in backticks joined by ", ", or "no keys".
std::string usage_keys_text(const platform::json::Object& object);

} // namespace bundra::model
