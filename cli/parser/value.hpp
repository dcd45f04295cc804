#pragma once

#include <any>
#include <string>
#include <typeinfo>
#include <utility>

namespace bundra::cli {

// Where a stored value came from. Ordered: a later source wins when global values meet.
enum class ValueSource { DefaultValue, EnvVariable, CommandLine };

// The readable name of a type, for the mismatch messages of typed access.
std::string type_display_name(const std::type_info& type);

template <class T>
std::string value_type_name() {
    return type_display_name(typeid(T));
}

// One parsed value together with the name of its type, so a reader asking for another type
// can say what was stored.
class AnyValue {
public:
    template <class T>
    static AnyValue of(T value) {
        return AnyValue(std::any(std::move(value)), value_type_name<T>());
    }

    template <class T>
    const T* get_if() const {
        return std::any_cast<T>(&value_);
    }

    const std::string& type_name() const { return type_name_; }

private:
    AnyValue(std::any value, std::string type_name) : value_(std::move(value)), type_name_(std::move(type_name)) {}

    std::any value_;
    std::string type_name_;
};

} // namespace bundra::cli
