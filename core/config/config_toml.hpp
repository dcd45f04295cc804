#pragma once

#include "core/config/config.hpp"

#include "platform/toml/toml_error.hpp"

#include <expected>
#include <string>

namespace bundra::config {

// Reads the text of one `bundra.toml`. Keys it does not know are ignored at every level; a known
// key with a value of the wrong form fails the whole text.
std::expected<Config, platform::toml::TomlError> parse_config_toml(std::string text);

} // namespace bundra::config
