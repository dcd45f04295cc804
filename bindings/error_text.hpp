#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace bundra::py {

// The error's text, then ": " and each cause's text, on one line (the short form some failures of
// the Python functions use in place of the chain text).
inline std::string one_line_chain(const platform::Error& error) {
    std::string text = error.message();
    for (const std::string& cause : platform::shown_cause_texts(error))
        text += ": " + cause;
    return text;
}

} // namespace bundra::py
