#pragma once

#include "modeler/bridge/cast_error.hpp"
#include "modeler/bridge/model_wrapper.hpp"

#include <expected>
#include <optional>
#include <string>

namespace quarve::bridge {

// Class-cell based tests, shared by every class; they never raise and leave no exception set.
bool is_instance_of_cell(pyapi::ClassCell& cell, pyapi::Borrowed object);
// The class with a new reference, or None when it cannot be looked up.
pyapi::Ref class_or_none(pyapi::ClassCell& cell);
[[noreturn]] void fail_upcast(const std::string& debug_form);

struct CastAccess {
    static CheckedInstance key() { return {}; }
};

template <ModelClass C>
pyapi::Ref type_object() {
    return class_or_none(C::cell());
}

template <ModelClass C>
bool is_instance(pyapi::Borrowed object) {
    return is_instance_of_cell(C::cell(), object);
}

template <ModelClass C>
std::expected<Owned<C>, CastError> cast(pyapi::Borrowed object) {
    if (is_instance<C>(object)) return Owned<C>(CastAccess::key(), object.new_ref());
    return std::unexpected(CastError(object, type_object<C>()));
}

template <ModelClass C>
std::expected<Borrowed<C>, CastError> cast_ref(pyapi::Borrowed object) {
    if (is_instance<C>(object)) return Borrowed<C>(CastAccess::key(), object);
    return std::unexpected(CastError(object, type_object<C>()));
}

template <ModelClass C>
std::expected<Owned<C>, CastIntoError> cast_into(pyapi::Ref object) {
    if (is_instance<C>(object)) return Owned<C>(CastAccess::key(), std::move(object));
    return std::unexpected(CastIntoError(std::move(object), type_object<C>()));
}

// None gives an empty optional without consulting the class.
template <ModelClass C>
std::expected<std::optional<Owned<C>>, CastError> cast_optional(pyapi::Borrowed object) {
    if (object.is_none()) return std::optional<Owned<C>>();
    return cast<C>(object);
}

// Upcasts re-check what the class hierarchy promises; a failure is a bug, not bad input.
template <ModelClass Target, ModelClass Source>
requires std::derived_from<Source, Target> Borrowed<Target> upcast_ref(Borrowed<Source> view) {
    auto checked = cast_ref<Target>(view.object());
    if (!checked) fail_upcast(checked.error().debug_form());
    return *checked;
}

template <ModelClass Target, ModelClass Source>
requires std::derived_from<Source, Target> Owned<Target> upcast_into(Owned<Source>&& wrapper) {
    auto checked = cast_into<Target>(std::move(wrapper).into_object());
    if (!checked) fail_upcast(checked.error().debug_form());
    return std::move(*checked);
}

// Finishes an upcast whose checked cast the caller already ran.
template <ModelClass C>
Borrowed<C> expect_upcast(std::expected<Borrowed<C>, CastError>&& outcome) {
    if (!outcome) fail_upcast(outcome.error().debug_form());
    return *outcome;
}

template <ModelClass C>
Owned<C> expect_upcast(std::expected<Owned<C>, CastIntoError>&& outcome) {
    if (!outcome) fail_upcast(outcome.error().debug_form());
    return std::move(*outcome);
}

inline FeatureRef raise_upcast_invariant(std::expected<FeatureRef, CastError>&& outcome) {
    return expect_upcast(std::move(outcome));
}

// The cast error as the TypeError a Python caller sees.
template <class T, class E>
pyapi::PyResult<T> or_type_error(std::expected<T, E>&& outcome) {
    if (!outcome) return std::unexpected(outcome.error().to_python_error());
    return std::move(*outcome);
}

} // namespace quarve::bridge
