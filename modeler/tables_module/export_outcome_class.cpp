/*
 * Defines the read-only Python class through which callers see what an export did with one view.
 * export_outcome_into_py moves a C++ record into a new Python object, the getters convert one
 * field of that record at each access, and the deallocation slot deletes the record with the
 * object. The class comes from export_outcome_cell, which builds it out of the spec, slots and
 * property table below.
 */
#include "modeler/tables_module/export_outcome_class.hpp"

#include "modeler/tables_module/optional_text.hpp"
#include "modeler/tables_module/record_object.hpp"
#include "modeler/tables_module/view_type_class.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/object_cell.hpp"

namespace quarve::tables_module {
namespace {

// The cast is unchecked. It holds because the interpreter verifies the type of self before it
// calls a getter from the property table.
const ExportOutcome& outcome_of(PyObject* self) { return record_of<ExportOutcome>(self); }

// The getters share this pattern: the conversion runs inside guarded, because helpers report
// failure by throwing and no C++ exception may cross into the interpreter. release() hands the new
// reference to the interpreter, which owns a getter's result. object_or_none takes an extra
// reference, so the record keeps its own.
PyObject* outcome_qualified_name(PyObject* self, void*) {
    return pyapi::guarded([&] { return object_or_none(outcome_of(self).qualified_name).release(); });
}
PyObject* outcome_display_name(PyObject* self, void*) {
    return pyapi::guarded([&] { return optional_text_into_py(outcome_of(self).display_name).release(); });
}
PyObject* outcome_view_type(PyObject* self, void*) {
    return pyapi::guarded([&] { return view_type_into_py(outcome_of(self).view_type).release(); });
}
PyObject* outcome_written_file_name(PyObject* self, void*) {
    return pyapi::guarded([&] { return optional_text_into_py(outcome_of(self).written_file_name).release(); });
}
PyObject* outcome_skip_reason(PyObject* self, void*) {
    return pyapi::guarded([&] { return optional_text_into_py(outcome_of(self).skip_reason).release(); });
}
PyObject* outcome_error(PyObject* self, void*) {
    return pyapi::guarded([&] { return object_or_none(outcome_of(self).error).release(); });
}

// The null setters make assignment from Python fail, which keeps the record unchanged after
// construction. The all-null row ends the table. The class's descriptors point into this array, so
// it must live as long as the class does.
PyGetSetDef export_outcome_properties[] = {
    {"qualified_name", &outcome_qualified_name, nullptr,
     "The view's qualified name as the modelling package's `QualifiedName` object, or None when it has none.\n\n"
     "The object rather than the rendered string of `ViewRow`, because the caller reports it and the object is "
     "the name itself rather than one spelling of it.",
     nullptr},
    {"display_name", &outcome_display_name, nullptr, "The view's display name, or None when it has none.", nullptr},
    {"view_type", &outcome_view_type, nullptr, nullptr, nullptr},
    {"written_file_name", &outcome_written_file_name, nullptr,
     "The view's file, relative to the output directory: written, or being written when `error` happened; None "
     "for a view that never got that far, a skip included.\n\nNo view writes a file and then loses it, because "
     "no two views are handed one file. Named apart from `ViewRow.planned_file_name` because a view that "
     "renders empty has a planned name and no written one.",
     nullptr},
    {"skip_reason", &outcome_skip_reason, nullptr,
     "Why nothing was written: \"not_selected\", \"not_a_grid_view\" or \"empty\". The spellings are the "
     "caller's to map onto its own enumeration.",
     nullptr},
    {"error", &outcome_error, nullptr,
     "The exception this view's export raised, returned rather than raised so that the caller can say which "
     "view failed and still re-raise with it as the cause. The run stops at the first one.",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

constexpr const char* export_outcome_doc =
    "What `export_views_from_model` did with one view.\n\n"
    "`skip_reason` and `error` exclude each other, and an outcome with neither is a view that exported. "
    "`written_file_name` is set whenever the view got as far as writing: the file it wrote, or the one it was "
    "writing when `error` happened.";

// The record type given to the deallocator must be the one that export_outcome_into_py allocates,
// since the slot deletes the pointer as that type. The zero slot ends the list.
PyType_Slot export_outcome_slots[] = {
    {Py_tp_doc, const_cast<char*>(export_outcome_doc)},
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc_record_object<ExportOutcome>)},
    {Py_tp_getset, export_outcome_properties},
    {0, nullptr},
};

// The part of the name before the last dot becomes `__module__`. An instance holds only the object
// header and a pointer to the record. Python code can neither instantiate the class, which would
// leave that pointer unset, nor subclass it, as the base-type flag is absent.
PyType_Spec export_outcome_spec = {
    "quarve._quarve_ext.ExportOutcome",
    static_cast<int>(sizeof(RecordObject<ExportOutcome>)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    export_outcome_slots,
};

// Uses of the class must go through this one cell: each run of PyType_FromSpec makes a distinct
// class, and isinstance would fail between objects of two of them.
pyapi::ObjectCell export_outcome_cell([] { return class_from_spec(export_outcome_spec); });

} // namespace

pyapi::PyResult<pyapi::Borrowed> export_outcome_type_object() { return export_outcome_cell.get(); }

// Reports failure by throwing, both when the class cannot be made and when the object cannot be
// allocated, so it must be called under a guard.
pyapi::Ref export_outcome_into_py(ExportOutcome outcome) {
    pyapi::Borrowed cls = class_for_conversion(export_outcome_type_object(), "ExportOutcome");
    return pyapi::value_or_raise(new_record_object<ExportOutcome>(cls, std::move(outcome)));
}

} // namespace quarve::tables_module
