/*
 * Holds any JSON value in one variant whose active alternative also gives the kind, with arrays
 * and objects holding further values so that one Value carries a whole document.
 */
#pragma once

#include "platform/json/number.hpp"
#include "platform/json/ordered_map.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::json {

// Declared first because Array and Object name it while it is still incomplete.
class Value;
using Array = std::vector<Value>;

// A JSON object: members in insertion order.
using Object = OrderedMap<Value>;

// One JSON value.
class Value {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    Value() : data_(nullptr) {}
    Value(std::nullptr_t) : data_(nullptr) {}
    Value(bool value) : data_(value) {}
    Value(Number value) : data_(value) {}
    Value(std::uint64_t value) : data_(Number(value)) {}
    Value(std::int64_t value) : data_(Number(value)) {}
    // Takes plain integer literals, which would otherwise convert equally well to bool, to either
    // 64-bit type or to double and be ambiguous.
    Value(int value) : data_(Number(static_cast<std::int64_t>(value))) {}
    Value(double value) : data_(Number(value)) {}
    Value(std::string value) : data_(std::move(value)) {}
    Value(std::string_view value) : data_(std::string(value)) {}
    // Without this overload a string literal would pick the bool constructor, as pointer to bool
    // is a standard conversion and beats building a string.
    Value(const char* value) : data_(std::string(value)) {}
    Value(Array value) : data_(std::move(value)) {}
    Value(Object value) : data_(std::move(value)) {}

    // A string, for example, sits at index 3 and so reads as Kind::String.
    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    bool is_number() const { return kind() == Kind::Number; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    // The as_ accessors expect the matching kind; std::get throws std::bad_variant_access on
    // another.
    bool as_bool() const { return std::get<bool>(data_); }
    const Number& as_number() const { return std::get<Number>(data_); }
    const std::string& as_string() const { return std::get<std::string>(data_); }
    const Array& as_array() const { return std::get<Array>(data_); }
    const Object& as_object() const { return std::get<Object>(data_); }
    std::string& as_string() { return std::get<std::string>(data_); }
    Array& as_array() { return std::get<Array>(data_); }
    Object& as_object() { return std::get<Object>(data_); }

    bool operator==(const Value&) const = default;

private:
    // The order of the alternatives is the order of Kind.
    std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> data_;
};

} // namespace platform::json
