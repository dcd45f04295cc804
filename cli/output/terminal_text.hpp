#pragma once

#include <string>
#include <string_view>

namespace bundra::cli {

// A message as the command line writes it to a terminal. Names and answers from outside that a
// message quotes may hold control characters, which could forge a line or send the terminal a
// command: every control character is escaped except the line feeds and tabs that lay out a
// multi-line message and the colour sequences the program adds itself.
std::string terminal_message_text(std::string_view text);

} // namespace bundra::cli
