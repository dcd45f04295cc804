/*
 * Turns the kind of a date-time parse failure into its message, with input text passed through
 * debug_quote.
 */
#include "platform/time/time_parse_error.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/text/debug_quote.hpp"

#include <fmt/format.h>

namespace platform::time {

std::string TimeParseError::message() const {
    switch (kind_) {
    case Kind::PrematureEnd: return fmt::format("premature end of input, expected {}", subject_);
    case Kind::UnexpectedCharacter:
        return fmt::format("unexpected character {}, expected {}", text::debug_quote(found_), subject_);
    case Kind::OutOfRange: return fmt::format("{} out of range", subject_);
    case Kind::MissingOffset: return "missing UTC offset (`Z`, `+hh:mm` or `-hh:mm`)";
    case Kind::TrailingInput: return fmt::format("trailing input {}", text::debug_quote(subject_));
    }
    // Each Kind returns above, so this is reached only when kind_ holds a value outside the enum.
    unreachable("time parse error kind");
}

} // namespace platform::time
