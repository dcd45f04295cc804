#pragma once

#include "pyapi/object_cell.hpp"

namespace pyapi {

// A class looked up by module and name on first use and kept for the life of the interpreter.
// A failed lookup is not remembered: the next use tries again. Meant for static storage.
class ClassCell : public ObjectCell {
public:
    constexpr ClassCell(const char* module_name, const char* class_name)
        : ObjectCell(&look_up), module_name_(module_name), class_name_(class_name) {}

    // `get()`: the class (never released, so the view stays valid), or the lookup's exception.
    // Needs the interpreter lock; the first use releases it while waiting for the cell. An import
    // that reaches the cell again on its thread looks the class up again.

    const char* module_name() const { return module_name_; }
    const char* class_name() const { return class_name_; }

private:
    static PyResult<Ref> look_up(const ObjectCell& cell);

    const char* module_name_;
    const char* class_name_;
};

} // namespace pyapi
