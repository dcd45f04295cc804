#pragma once

#include "modeler/common/quarve_config_error.hpp"
#include "platform/toml/toml_value.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::common {

// The `[lsp]` section of a configuration file.
struct LspConfig {
    std::optional<std::string> edit = std::nullopt;

    bool operator==(const LspConfig&) const = default;
};

// One configuration file, or several merged. An absent field was not set by any file; an empty
// list is a list that was set empty.
struct QuarveConfig {
    std::optional<std::vector<std::string>> include = std::nullopt;
    std::optional<std::vector<std::string>> exclude = std::nullopt;
    std::optional<platform::toml::Table> viz = std::nullopt;
    std::optional<std::string> std = std::nullopt;
    std::optional<std::string> bundra_dir = std::nullopt; // `bundra-dir`
    std::optional<LspConfig> lsp = std::nullopt;

    bool operator==(const QuarveConfig&) const = default;
};

// Reads one `quarve.toml` or `quarve.user.toml`. Nothing when the file does not exist; unknown
// keys are ignored, a value of the wrong type fails the whole file.
std::expected<std::optional<QuarveConfig>, ConfigError> read_config_file(std::string_view path);

} // namespace quarve::common
