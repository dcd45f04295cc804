#pragma once

#include <cstddef>
#include <string>

namespace test_support {

// Calls `each` with every text that differs from `text` in one place: a byte removed, or one of
// a few bytes that mean something to a reader put in its place or before it.
template <class Each>
void for_each_one_byte_change(const std::string& text, Each each) {
    const std::string replacements[] = {"",  "\"", "\\", " ", "\n",   "0",    "9",   "x",
                                        "]", ",",  ".",  "/", "\x01", "\xC3", "\x7F"};
    for (std::size_t at = 0; at < text.size(); ++at)
        for (const std::string& replacement : replacements)
            for (const bool keep : {false, true}) {
                std::string changed = text;
                changed.replace(at, keep ? 0 : 1, replacement);
                each(changed);
            }
}

} // namespace test_support
