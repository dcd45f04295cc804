#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// C0 controls, DEL and the C1 controls (U+0080 to U+009F): the characters a terminal may act on
// rather than show.
bool is_control_character(char32_t code_point);

// Appends the escape of one control character: `\n`, `\t`, `\r`, `\0` or `\u{…}`.
void append_control_escape(std::string& out, char32_t control);

// Whether the text holds a control character, encoded as UTF-8 or not.
bool has_control_character(std::string_view text);

// Which control characters are escaped: all of them (a name, an item of a line-per-item listing),
// or all but the line feed and the tab that lay out a multi-line message.
enum class ControlEscapes { All, ExceptLayout };

// The text as it may be shown on a terminal or in a line-per-item listing: each control character
// written as `\n`, `\t`, `\r`, `\0` or `\u{…}` (lowercase hexadecimal), everything else unchanged.
// Invalid UTF-8 is shown lossily, since its bytes could otherwise form controls.
std::string escape_control_characters(std::string_view text, ControlEscapes which = ControlEscapes::All);

} // namespace platform::text
