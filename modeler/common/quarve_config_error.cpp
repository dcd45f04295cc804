/*
 * Builds the text shown for a configuration error from its kind, path and detail.
 */
#include "modeler/common/quarve_config_error.hpp"

#include "platform/text/utf8.hpp"

#include <fmt/format.h>

namespace quarve::common {

std::string ConfigError::message() const {
    // The path may hold bytes that are not UTF-8, so only this display copy is converted; path()
    // keeps the original.
    const std::string path = platform::text::to_utf8_lossy(path_);
    switch (kind_) {
    case Kind::Read: return fmt::format("failed to read {}: {}", path, detail_);
    case Kind::Parse: return fmt::format("failed to parse {}: {}", path, detail_);
    case Kind::Disappeared: return fmt::format("project config at {} disappeared between discovery and load", path);
    case Kind::NotFound: return fmt::format("config file not found: {}", path);
    }
    return {};
}

} // namespace quarve::common
