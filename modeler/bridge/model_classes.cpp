/*
 * Expands the class catalogue into the definition of `cell()` for each class tag, so the cells all
 * live in this one translation unit.
 */
#include "modeler/bridge/model_classes.hpp"

namespace quarve::bridge::classes {

// The local static is built on the first call to `cell()`, and C++ makes that initialisation
// thread-safe.
#define QUARVE_BRIDGE_DEFINE_CELL(module, Class, snake, Base)                                                          \
    pyapi::ClassCell& Class::cell() {                                                                                  \
        static pyapi::ClassCell cell(module_name, class_name);                                                         \
        return cell;                                                                                                   \
    }
QUARVE_BRIDGE_CLASSES(QUARVE_BRIDGE_DEFINE_CELL)
#undef QUARVE_BRIDGE_DEFINE_CELL

} // namespace quarve::bridge::classes
