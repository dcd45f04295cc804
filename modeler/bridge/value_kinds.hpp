#pragma once

#include "modeler/bridge/checked_casts.hpp"
#include "modeler/bridge/mirrored_enums.hpp"
#include "modeler/bridge/value_conversions.hpp"

namespace quarve::bridge::kinds {

// The kinds a property or a returned value is converted by: each has `Value` and
// `convert(object)`.

// A kind backed by one of the plain value conversions.
template <class T, pyapi::PyResult<T> (*Convert)(pyapi::Borrowed)>
struct Converted {
    using Value = T;
    static pyapi::PyResult<Value> convert(pyapi::Borrowed object) { return Convert(object); }
};

using Text = Converted<std::string, &to_text>;
using OptionalText = Converted<std::optional<std::string>, &to_optional_text>;
using Boolean = Converted<bool, &to_bool>;
using Integer = Converted<std::int64_t, &to_int64>;
using Float = Converted<double, &to_double>;
using Uuid = Converted<ElementId, &to_element_id>;

// Any object, unchecked, with its own reference.
struct Object {
    using Value = pyapi::Ref;
    static pyapi::PyResult<Value> convert(pyapi::Borrowed object) { return object.new_ref(); }
};

// `W` is a wrapper type such as `Element`.
template <class W>
struct Wrapper {
    using Value = W;
    static pyapi::PyResult<Value> convert(pyapi::Borrowed object) {
        return or_type_error(cast<typename W::Class>(object));
    }
};

template <class E>
struct Member {
    using Value = E;
    static pyapi::PyResult<Value> convert(pyapi::Borrowed object) { return enum_from_py<E>(object); }
};

// None gives an empty optional; anything else is converted by `Kind`.
template <class Kind>
struct Optional {
    using Value = std::optional<typename Kind::Value>;
    static pyapi::PyResult<Value> convert(pyapi::Borrowed object) {
        if (object.is_none()) return Value();
        auto value = Kind::convert(object);
        if (!value) return std::unexpected(std::move(value.error()));
        return Value(std::move(*value));
    }
};

template <class W>
using OptionalWrapper = Optional<Wrapper<W>>;

} // namespace quarve::bridge::kinds
