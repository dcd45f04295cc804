#pragma once

#include "pyapi/borrowed.hpp"
#include "pyapi/panic_exception.hpp"
#include "pyapi/python_error.hpp"
#include "pyapi/ref.hpp"

#include <fmt/format.h>

#include <memory>
#include <string_view>

namespace quarve::tables_module {

// The Python object of a class that carries one C++ record, owned by the object and never
// changed after it was made.
template <class Record>
struct RecordObject {
    PyObject_HEAD
    Record* record;
};

template <class Record>
const Record& record_of(PyObject* self) {
    return *reinterpret_cast<RecordObject<Record>*>(self)->record;
}

// Deallocation slot: drops the record, then frees the memory through the class's free slot.
template <class Record>
void dealloc_record_object(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    delete reinterpret_cast<RecordObject<Record>*>(self)->record;
    auto free_memory = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_memory(self);
    // Instances of a heap type hold a reference to it.
    Py_DECREF(type);
}

// A new object of `type` that takes over the record.
template <class Record>
pyapi::PyResult<pyapi::Ref> new_record_object(pyapi::Borrowed type, Record record) {
    auto* type_object = reinterpret_cast<PyTypeObject*>(type.get());
    auto allocate = reinterpret_cast<allocfunc>(PyType_GetSlot(type_object, Py_tp_alloc));
    auto owned = std::make_unique<Record>(std::move(record));
    pyapi::Ref object = pyapi::Ref::steal(allocate(type_object, 0));
    if (!object) return pyapi::fetch_error();
    reinterpret_cast<RecordObject<Record>*>(object.get())->record = owned.release();
    return object;
}

// A new class object made from its description.
inline pyapi::PyResult<pyapi::Ref> class_from_spec(PyType_Spec& spec) {
    pyapi::Ref cls = pyapi::Ref::steal(PyType_FromSpec(&spec));
    if (!cls) return pyapi::fetch_error();
    return cls;
}

// The class object for a conversion into Python: a class that cannot be made is reported to
// the unraisable hook and the conversion fails with the panic exception.
inline pyapi::Borrowed class_for_conversion(pyapi::PyResult<pyapi::Borrowed> made, std::string_view class_name) {
    if (made) return *made;
    std::move(made.error()).restore();
    PyErr_WriteUnraisable(nullptr);
    pyapi::raise(pyapi::panic_exception_type(), fmt::format("failed to create type object for `{}`", class_name));
}

} // namespace quarve::tables_module
