/*
 * Quotes text for a POSIX shell by closing and reopening the quotes around each inner one: it's
 * becomes 'it'\''s'.
 */
#include "core/operations/shell_quote.hpp"

namespace bundra::operations {

std::string shell_single_quote(std::string_view text) {
    std::string quoted = "'";
    quoted.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

} // namespace bundra::operations
