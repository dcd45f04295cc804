/*
 * Defines the Python class `quarve._quarve_ext.TablesSession` from a type spec and hands out its
 * type object through a cell. Creating an instance parses one optional argument and stores a
 * reference to it in the record that the object carries; the dealloc slot is instantiated for the
 * same state type, so the two must change together.
 */
#include "modeler/ext/tables_session_class.hpp"

#include "modeler/ext/record_object.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/object_cell.hpp"

#include <optional>

namespace quarve::ext {
namespace {

// What a session owns. Only the constructor's argument so far: the session's model cache and
// render methods are built on top of this class.
struct TablesSessionState {
    // Python's None, not a null reference, when the argument was left out.
    pyapi::Ref stdlib_root;
};

PyObject* tables_session_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&] {
        static char* keywords[] = {const_cast<char*>("stdlib_root"), nullptr};
        PyObject* stdlib_root = Py_None;
        // The `|` makes the argument optional, so the None set above survives when it is omitted.
        // On failure the parser has already set the Python exception, so the throw carries no
        // message.
        if (PyArg_ParseTupleAndKeywords(args, kwargs, "|O:TablesSession", keywords, &stdlib_root) == 0)
            throw pyapi::PythonErrorSet();
        auto* cls = reinterpret_cast<PyObject*>(type);
        // The parsed pointer is only borrowed, so the state takes its own reference. The final
        // release() passes ownership of the new object to the interpreter.
        return pyapi::value_or_raise(
                   new_record_object<TablesSessionState>(pyapi::Borrowed(cls), {pyapi::Ref::borrow(stdlib_root)}))
            .release();
    });
}

constexpr const char* tables_session_doc =
    "TablesSession(stdlib_root=None)\n--\n\n"
    "A warm one-shot tables workspace: it builds the model on first use and re-uses it across calls with the "
    "same file list, the same warm re-use that the modeller's command line gets by holding one guard for its "
    "whole export loop.";

PyType_Slot tables_session_slots[] = {
    {Py_tp_doc, const_cast<char*>(tables_session_doc)},
    {Py_tp_new, reinterpret_cast<void*>(&tables_session_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc_record_object<TablesSessionState>)},
    {0, nullptr},
};

PyType_Spec tables_session_spec = {
    "quarve._quarve_ext.TablesSession",
    static_cast<int>(sizeof(RecordObject<TablesSessionState>)),
    0,
    Py_TPFLAGS_DEFAULT,
    tables_session_slots,
};

pyapi::ObjectCell tables_session_cell([] { return class_from_spec(tables_session_spec); });

} // namespace

pyapi::PyResult<pyapi::Borrowed> tables_session_type_object() { return tables_session_cell.get(); }

} // namespace quarve::ext
