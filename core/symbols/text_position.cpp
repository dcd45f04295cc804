#include "core/symbols/text_position.hpp"

#include <algorithm>

namespace bundra::symbols {

TextPosition text_position(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    const std::size_t last_line_feed = before.rfind('\n');
    const std::size_t line_start = last_line_feed == std::string_view::npos ? 0 : last_line_feed + 1;
    const auto line_feeds = std::count(before.begin(), before.end(), '\n');
    return TextPosition{static_cast<std::uint32_t>(line_feeds + 1),
                        static_cast<std::uint32_t>(offset - line_start + 1)};
}

} // namespace bundra::symbols
