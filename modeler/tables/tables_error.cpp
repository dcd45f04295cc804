/*
 * Turns the engine's errors into text and into Python exceptions. A visitor picks the message by
 * the variant held, and a held Python exception is described by its class and str(). At the
 * boundary that same exception is handed back, while the other variants are wrapped in a new
 * RuntimeError. Describing a Python exception calls into the interpreter, so the lock must be
 * held; failures on the way are cleared and replaced by placeholder text.
 */
#include "modeler/tables/tables_error.hpp"

#include "platform/text/control_escape.hpp"

#include <fmt/format.h>

namespace quarve::tables {
namespace {

// The text of a str object; lone surrogates become "?" rather than losing the whole text.
std::string utf8_or(PyObject* text, const char* placeholder) {
    // Null means the call that should have made the text raised; its exception is cleared so the
    // next interpreter call does not start with one pending.
    if (text == nullptr) {
        PyErr_Clear();
        return placeholder;
    }
    Py_ssize_t size = 0;
    if (const char* data = PyUnicode_AsUTF8AndSize(text, &size))
        return std::string(data, static_cast<std::size_t>(size));
    // The strict conversion fails on a lone surrogate and leaves an exception set, which has to go
    // before the encoder is called. With the "replace" handler the text a, U+D800, b comes out as
    // "a?b".
    PyErr_Clear();
    pyapi::Ref bytes = pyapi::Ref::steal(PyUnicode_AsEncodedString(text, "utf-8", "replace"));
    char* data = nullptr;
    // Passing a size pointer lets the bytes contain embedded nulls; without one the call would
    // raise on them.
    if (!bytes || PyBytes_AsStringAndSize(bytes.get(), &data, &size) != 0) {
        PyErr_Clear();
        return placeholder;
    }
    // Copies while `bytes` still owns the buffer that `data` points into.
    return std::string(data, static_cast<std::size_t>(size));
}

// There is no catch-all overload, so an alternative added to the variant does not compile until it
// gets its message here.
struct MessageOf {
    std::string operator()(const TablesError::Python& e) const { return python_error_display(e.error); }
    std::string operator()(const TablesError::Internal& e) const { return "internal error: " + e.text; }
    std::string operator()(const TablesError::Message& e) const { return e.text; }
    std::string operator()(const TablesError::Notice& e) const { return e.text; }
    std::string operator()(const TablesError::Io& e) const { return "I/O error: " + e.error.to_string(); }
    std::string operator()(const TablesError::ModelHasErrors& e) const {
        return "The model contains errors and cannot be rendered. Please fix the following issues and reload:\n" +
               e.issues;
    }
    std::string operator()(const TablesError::EditableMatrixCellType& e) const {
        return fmt::format("EditableMatrixView \"{}\" must expose exactly one Type from its cellView; got {}.",
                           e.view_name, e.found);
    }
    std::string operator()(const TablesError::HierarchicalRootCount& e) const {
        return fmt::format("HierarchicalTableView \"{}\" must expose exactly one Definition; got {}.", e.view_name,
                           e.found);
    }
    std::string operator()(const TablesError::ViewNotFound&) const {
        return "The view could not be found in the model. It may have been deleted or renamed; close this panel and "
               "reopen the view from the Quarve Views explorer.";
    }
    std::string operator()(const TablesError::ColumnChain& e) const { return e.text; }
    std::string operator()(const TablesError::CellNotResolved& e) const {
        return "the requested cell could not be resolved: " + e.text;
    }
    std::string operator()(const TablesError::RowNotResolved& e) const {
        return "the requested row could not be resolved: " + e.text;
    }
    std::string operator()(const TablesError::Reported& e) const { return e.text; }
    std::string operator()(const TablesError::ModelChangedOnDisk&) const {
        return "The model changed on disk since this view was loaded. Refresh the view and try again.";
    }
    std::string operator()(const TablesError::RowsOutOfDate&) const {
        return "This view's rows are out of date with the model. Refresh the view and try again.";
    }
    // The text this variant carries is left out of the message.
    std::string operator()(const TablesError::ModelAdvanced&) const {
        return "The model advanced since this view was loaded. Reload and try again.";
    }
    std::string operator()(const TablesError::EditNotWritten& e) const {
        return "The edit could not be written: " + e.text;
    }
    std::string operator()(const TablesError::LoadAborted&) const {
        return "the view load was aborted (superseded by a newer load or a mutation)";
    }
    std::string operator()(const TablesError::StreamSinkClosed&) const {
        return "the table-load stream sink closed before the load finished";
    }
};

} // namespace

// The pointer refers into this error and holds only while the error lives and has not been moved
// from.
const pyapi::PythonError* TablesError::python_error() const {
    const Python* held = std::get_if<Python>(&variant_);
    return held != nullptr ? &held->error : nullptr;
}

std::string TablesError::message() const { return std::visit(MessageOf{}, variant_); }

// Consumes the error: a held exception is moved out, which is why the method can be called on an
// rvalue only.
pyapi::PythonError TablesError::into_python_error() && {
    if (Python* held = std::get_if<Python>(&variant_)) return std::move(held->error);
    // Names and texts from the model and the caller end up in the message: a terminal that shows
    // the exception sees their control characters escaped, the message's own layout kept.
    return pyapi::PythonError::make(PyExc_RuntimeError, platform::text::escape_control_characters(
                                                            message(), platform::text::ControlEscapes::ExceptLayout));
}

std::string tables_error_display(const TablesError& error) { return error.message(); }

// `error` has a name and is therefore an lvalue here; the move is needed to reach the rvalue-only
// method.
pyapi::PythonError tables_error_into_pyerr(TablesError&& error) { return std::move(error).into_python_error(); }

// ValueError("bad") reads as "ValueError: bad". The qualified name leaves out the module but keeps
// enclosing classes, so a class Inner nested in Outer reads as "Outer.Inner".
std::string python_error_display(const pyapi::PythonError& error) {
    PyObject* exception = error.exception().get();
    pyapi::Ref type = pyapi::Ref::steal(PyObject_Type(exception));
    // If the type could not be had, null is passed on, and `utf8_or` clears the exception and
    // supplies the placeholder.
    pyapi::Ref qualified =
        pyapi::Ref::steal(type ? PyType_GetQualName(reinterpret_cast<PyTypeObject*>(type.get())) : nullptr);
    std::string text = utf8_or(qualified.get(), "<unknown exception class>");
    // This may run a __str__ written in Python. The class name is converted first, so an error
    // from that step is already cleared by now.
    pyapi::Ref str = pyapi::Ref::steal(PyObject_Str(exception));
    return text + ": " + utf8_or(str.get(), "<exception str() failed>");
}

} // namespace quarve::tables
