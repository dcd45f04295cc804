#pragma once

#include <optional>
#include <string_view>

namespace platform::log {

enum class Level { Error = 1, Warn, Info, Debug, Trace };
// The most verbose level that passes; Off lets nothing through.
enum class LevelFilter { Off = 0, Error, Warn, Info, Debug, Trace };

inline bool passes(Level level, LevelFilter filter) { return static_cast<int>(level) <= static_cast<int>(filter); }

// "off", "error", "warn", "info", "debug", "trace", any case.
std::optional<LevelFilter> parse_level_filter(std::string_view text);
std::string_view level_name(Level level); // "ERROR", "WARN", …

} // namespace platform::log
