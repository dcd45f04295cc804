#pragma once

#include <string>

namespace platform::json {

// How a float is shown inside a message: the shortest text that reads back as the same value,
// in plain decimal notation, with ".0" added to a whole number ("1.0", "0.0000001", "-0.0").
std::string float_display(double value);

// How the writer emits a float: shortest round-trip digits, in decimal notation for moderate
// magnitudes ("1.5", "100.0", "0.001") and in exponent notation otherwise ("1e300",
// "1.2345e-7"). Non-finite values are written as `null`.
void append_float_json(std::string& out, double value);

} // namespace platform::json
