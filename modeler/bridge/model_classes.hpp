#pragma once

#include "modeler/bridge/class_catalogue.hpp"
#include "pyapi/class_cell.hpp"

namespace quarve::bridge {

// The modules of the package, by full dotted name.
namespace modules {
inline constexpr const char* core = "_quarve.core";
inline constexpr const char* loading = "_quarve._loading";
inline constexpr const char* diagnostics = "_quarve._diagnostics";
} // namespace modules

// One tag per wrapped class. A tag derives from the tag of its base class, so the compiler
// knows which upcasts the package's hierarchy allows; `cell()` is the class's process-wide
// class cell.
namespace classes {

struct Root {};

#define QUARVE_BRIDGE_DECLARE_CLASS(module, Class, snake, Base)                                                        \
    struct Class : Base {                                                                                              \
        static constexpr const char* module_name = modules::module;                                                    \
        static constexpr const char* class_name = #Class;                                                              \
        static pyapi::ClassCell& cell();                                                                               \
    };
QUARVE_BRIDGE_CLASSES(QUARVE_BRIDGE_DECLARE_CLASS)
#undef QUARVE_BRIDGE_DECLARE_CLASS

} // namespace classes

template <class C>
concept ModelClass = requires {
    { C::cell() } -> std::same_as<pyapi::ClassCell&>;
};

} // namespace quarve::bridge
