#pragma once

#include <cstdint>
#include <variant>

namespace platform::json {

// A JSON number as read: an exact unsigned or (negative) signed 64-bit integer, or a float.
// Integers beyond 64 bits, and `-0`, are read as floats.
class Number {
public:
    Number() : data_(std::uint64_t{0}) {}
    Number(std::uint64_t value) : data_(value) {}
    Number(std::int64_t value);
    Number(double value) : data_(value) {}

    bool is_unsigned() const { return std::holds_alternative<std::uint64_t>(data_); }
    bool is_signed() const { return std::holds_alternative<std::int64_t>(data_); }
    bool is_float() const { return std::holds_alternative<double>(data_); }

    std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
    std::int64_t as_signed() const { return std::get<std::int64_t>(data_); }
    double as_float() const { return std::get<double>(data_); }
    // The value as a double, whatever its kind.
    double to_double() const;

    bool operator==(const Number&) const = default;

private:
    // A non-negative integer is always held unsigned, so equal integers compare equal.
    std::variant<std::uint64_t, std::int64_t, double> data_;
};

} // namespace platform::json
