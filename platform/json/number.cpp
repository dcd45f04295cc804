/*
 * Sorts signed input into the variant's alternatives and widens whichever one is held to a double.
 */
#include "platform/json/number.hpp"

namespace platform::json {

Number::Number(std::int64_t value) {
    if (value >= 0) {
        data_ = static_cast<std::uint64_t>(value);
    } else {
        data_ = value;
    }
}

// Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
double Number::to_double() const {
    if (is_unsigned()) return static_cast<double>(as_unsigned());
    if (is_signed()) return static_cast<double>(as_signed());
    return as_float();
}

} // namespace platform::json
