#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace bundra::symbols {

enum class SourceFormat : std::uint8_t { SysML, KerML };

// "sysml" or "kerml" in any ASCII letter case; nothing for any other extension (see
// `platform::fs::extension` for taking it from a path).
std::optional<SourceFormat> source_format_from_extension(std::string_view extension);

} // namespace bundra::symbols
