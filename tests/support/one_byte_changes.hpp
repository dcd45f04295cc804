#pragma once

#include "platform/error/error.hpp"

#include <gtest/gtest.h>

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

// A reader that takes only the layout our writers produce (`quick_accepts`), beside the full
// reader `parse`: whatever one byte of `written` becomes, the quick reader either declines the
// text or `parse` reads it as it reads the same text sent through the full reader (a comment
// line at the end keeps the content and turns the quick reader away).
template <class QuickAccepts, class Parse>
void expect_one_byte_changes_declined_or_read_alike(const std::string& written, QuickAccepts quick_accepts,
                                                    Parse parse) {
    const auto outcome = [](const auto& read) -> std::string {
        return read ? "read" : platform::format_error_chain(read.error());
    };
    std::size_t accepted = 0;
    for_each_one_byte_change(written, [&](const std::string& text) {
        if (!quick_accepts(text)) return;
        ++accepted;
        const auto quick = parse(text);
        const auto full = parse(text + "# read in full\n");
        ASSERT_EQ(outcome(quick), outcome(full)) << text;
        if (quick) {
            ASSERT_EQ(*quick, *full);
        }
    });
    EXPECT_GT(accepted, 100u); // the comparison above was not empty
}

} // namespace test_support
