#pragma once

#include "platform/log/style.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace bundra::cli {

// Positions in the terminal style table that the command bodies name.
enum class TerminalStyle : std::size_t { Header = 1, Key = 3, Urgent = 5, Warning = 6, Note = 7, Quiet = 11 };

// Sets the table to the command line's palette, once per process (a later call keeps the first
// table). Its first entry is also the style of every progress verb.
void set_cli_terminal_styles();

// The style at `position` (1 to 11); plain until the table is set.
platform::log::Style terminal_style(std::size_t position);
platform::log::Style terminal_style(TerminalStyle style);

// `text` wrapped in the style's start and reset sequences.
std::string styled(TerminalStyle style, std::string_view text);

// A progress verb or field label: right-aligned in 12 columns, in the header style.
std::string header_verb(std::string_view verb);

} // namespace bundra::cli
