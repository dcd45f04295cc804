/*
 * Gives every class in the catalogue its own set of named inline functions, each forwarding to the
 * generic template with that class's tag. The instance test and the checked casts start from an
 * untyped Python object, while the upcasts start from a wrapper whose class the compiler already
 * knows. The behaviour lies in the templates, so a change there reaches every named form at once.
 */
#pragma once

#include "modeler/bridge/checked_casts.hpp"

namespace quarve::bridge {

// The per-class names of the class-object accessor, the instance test, the four checked casts
// and the two upcasts: `element_type_object`, `is_element`, `cast_element`, `cast_element_ref`,
// `cast_into_element`, `cast_optional_element`, `upcast_element_ref`, `upcast_into_element`, …
#define QUARVE_BRIDGE_NAMED_CASTS(module, Class, snake, Base)                                                          \
    inline pyapi::Ref snake##_type_object() { return type_object<classes::Class>(); }                                  \
    inline bool is_##snake(pyapi::Borrowed object) { return is_instance<classes::Class>(object); }                     \
    inline auto cast_##snake(pyapi::Borrowed object) { return cast<classes::Class>(object); }                          \
    inline auto cast_##snake##_ref(pyapi::Borrowed object) { return cast_ref<classes::Class>(object); }                \
    inline auto cast_into_##snake(pyapi::Ref object) { return cast_into<classes::Class>(std::move(object)); }          \
    inline auto cast_optional_##snake(pyapi::Borrowed object) { return cast_optional<classes::Class>(object); }        \
    template <ModelClass Source>                                                                                       \
    auto upcast_##snake##_ref(Borrowed<Source> view) {                                                                 \
        return upcast_ref<classes::Class>(view);                                                                       \
    }                                                                                                                  \
    template <ModelClass Source>                                                                                       \
    auto upcast_into_##snake(Owned<Source>&& wrapper) {                                                                \
        return upcast_into<classes::Class>(std::move(wrapper));                                                        \
    }
// For the entry with snake name `element`, `is_element(object)` becomes
// `is_instance<classes::Element>(object)`. The `upcast_into_` form binds only to an rvalue, so a
// caller must move its wrapper in and gives it up; the `_ref` form takes a view and leaves the
// owner as it was.
QUARVE_BRIDGE_CLASSES(QUARVE_BRIDGE_NAMED_CASTS)
#undef QUARVE_BRIDGE_NAMED_CASTS

} // namespace quarve::bridge
