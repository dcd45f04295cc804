/*
 * Exposes a Python class that keeps a built model warm between calls. Each method converts its
 * arguments first, then takes the session's lock, obtains the model for the given paths and
 * renders from it, so a bad argument fails before a build. Failures inside a method leave as
 * exceptions that the surrounding guard turns into Python errors. Listing views skips the
 * soundness gate, while the exports go through it. Table text is written to file after the lock is
 * released, but a matrix is written while it is still held.
 */
#include "modeler/tables_module/tables_session_class.hpp"

#include "modeler/tables_module/argument_conversion.hpp"
#include "modeler/tables_module/boundary_errors.hpp"
#include "modeler/tables_module/record_object.hpp"
#include "modeler/tables_module/session_lock.hpp"
#include "modeler/tables_module/session_render_paths.hpp"
#include "modeler/tables_module/table_export.hpp"
#include "modeler/tables_module/unicode_entry.hpp"
#include "modeler/tables_module/view_row_class.hpp"
#include "modeler/tables_module/view_rows.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/object_cell.hpp"
#include "pyapi/python_error.hpp"
#include "pyapi/value_extract.hpp"

#include <memory>
#include <optional>

namespace quarve::tables_module {
namespace {

// What a session owns: its lock and the state behind it. Shared, so the record itself stays
// unchanged while the state changes.
struct SessionShared {
    explicit SessionShared(std::optional<std::filesystem::path> root) : state(std::move(root)) {}
    // Must be acquired before `state` is touched; the state does not lock its model itself.
    SessionLock lock;
    SessionState state;
};

// The caches in the state hold mutexes, which cannot be moved. Keeping them behind a pointer lets
// this record be moved into the Python object.
struct TablesSessionRecord {
    std::shared_ptr<SessionShared> shared;
};

// The reference stays valid only while `self` keeps its record, so it must not be stored beyond
// the call.
SessionShared& session_of(PyObject* self) { return *record_of<TablesSessionRecord>(self).shared; }

// Converts every item before anything is built; one bad item fails the whole argument, under the
// name "paths".
std::vector<std::filesystem::path> extract_paths(PyObject* object) {
    return converted("paths", pyapi::extract_list<std::filesystem::path>(
                                  object, [](PyObject* item) { return extract_path(item); }));
}

// Creates the session without building a model, which waits for the first method call. If the
// Unicode services cannot be opened, it returns null with the Python error set, before any
// argument is parsed.
PyObject* tables_session_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    // A session's methods read sources and plan file names through the Unicode services.
    if (!open_unicode_or_set_error()) return nullptr;
    return pyapi::guarded([&] {
        static const char* const keywords[] = {"stdlib_root", nullptr};
        // An omitted root and an explicit None both leave the optional empty.
        PyObject* stdlib_root = Py_None;
        parse_arguments(args, kwargs, "|O:TablesSession", keywords, &stdlib_root);
        std::optional<std::filesystem::path> root;
        if (stdlib_root != Py_None) root = converted("stdlib_root", extract_any_path(stdlib_root));
        auto* cls = reinterpret_cast<PyObject*>(type);
        TablesSessionRecord record{std::make_shared<SessionShared>(std::move(root))};
        return pyapi::value_or_raise(new_record_object<TablesSessionRecord>(pyapi::Borrowed(cls), std::move(record)))
            .release();
    });
}

// Lists the views of the current model, building it if needed. It does not run the soundness gate,
// so a model with errors can be listed although its exports are refused.
PyObject* list_views(PyObject* self, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&] {
        static const char* const keywords[] = {"paths", "max_file_name_length", nullptr};
        PyObject* paths_arg = nullptr;
        PyObject* length_arg = nullptr;
        parse_arguments(args, kwargs, "O|O:list_views", keywords, &paths_arg, &length_arg);
        std::vector<std::filesystem::path> paths = extract_paths(paths_arg);
        // A null pointer means the argument was omitted and gives 100. An explicit None is not
        // null and goes through the conversion like any other value.
        std::uint64_t length = length_arg == nullptr ? 100 : converted("max_file_name_length", extract_count(length_arg));
        // Checked before the lock and the model, so an unusable length costs no build.
        raise_if_failed(check_csv_file_name_length(length));

        SessionShared& session = session_of(self);
        // The guard lives until the lambda returns, which covers both the use of the model pointer
        // and the building of the rows.
        auto guard = pyapi::value_or_raise(session.lock.acquire());
        SessionModel* model = value_or_raise_tables(acquire_session_model(session.state, paths));
        auto views = value_or_raise_tables(tables::enumerate_views(model->model.view()));
        auto rows = pyapi::value_or_raise(build_view_rows(views, static_cast<std::size_t>(length)));
        // The list is owned by a `Ref`, so an exception from a later row releases it together with
        // the rows already added.
        pyapi::Ref list = pyapi::Ref::checked(PyList_New(0));
        // PyList_Append takes its own reference, so the temporary owner of each row may release
        // its own at once. On failure the Python error is already set, and the exception only
        // carries control out.
        for (ViewRow& row : rows)
            if (PyList_Append(list.get(), view_row_into_py(std::move(row)).get()) != 0) throw pyapi::PythonErrorSet();
        return list.release();
    });
}

// The CSV text of a table view under the session's lock, released before the caller writes.
std::optional<std::string> render_table_under_lock(PyObject* self, const std::vector<std::filesystem::path>& paths,
                                                   const std::string& view_path, bool hierarchical) {
    SessionShared& session = session_of(self);
    auto guard = pyapi::value_or_raise(session.lock.acquire());
    // The text is returned by value and the guard is destroyed on leaving, so the caller holds
    // nothing that depends on the lock.
    return value_or_raise_tables(session_render_table(session.state, paths, view_path, hierarchical));
}

std::string extract_view_path(PyObject* object) { return converted("view_path", pyapi::extract_text(object)); }

// Returns the table as a Python string. The rendering runs entirely inside the helper, so the lock
// is free again when the string object is made.
PyObject* export_table_csv(PyObject* self, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&]() -> PyObject* {
        static const char* const keywords[] = {"paths", "view_path", "hierarchical", nullptr};
        PyObject* paths_arg = nullptr;
        PyObject* view_arg = nullptr;
        PyObject* hierarchical_arg = Py_False;
        parse_arguments(args, kwargs, "OO|O:export_table_csv", keywords, &paths_arg, &view_arg, &hierarchical_arg);
        std::vector<std::filesystem::path> paths = extract_paths(paths_arg);
        std::string view_path = extract_view_path(view_arg);
        bool hierarchical = converted("hierarchical", extract_flag(hierarchical_arg));
        std::optional<std::string> text = render_table_under_lock(self, paths, view_path, hierarchical);
        // None stands for a view without rows or columns; errors leave as exceptions, so the two
        // cannot be confused.
        if (!text) Py_RETURN_NONE;
        return pyapi::str(*text).release();
    });
}

// Renders the whole text first and only then touches the output file, so a refused model or failed
// render leaves an existing file as it was.
PyObject* export_table_csv_to_file(PyObject* self, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&]() -> PyObject* {
        static const char* const keywords[] = {"paths", "view_path", "output_file", "hierarchical", "bom", nullptr};
        PyObject* paths_arg = nullptr;
        PyObject* view_arg = nullptr;
        PyObject* output_arg = nullptr;
        PyObject* hierarchical_arg = Py_False;
        PyObject* bom_arg = Py_False;
        parse_arguments(args, kwargs, "OOO|OO:export_table_csv_to_file", keywords, &paths_arg, &view_arg, &output_arg,
                        &hierarchical_arg, &bom_arg);
        std::vector<std::filesystem::path> paths = extract_paths(paths_arg);
        std::string view_path = extract_view_path(view_arg);
        std::filesystem::path output = converted("output_file", extract_path(output_arg));
        bool hierarchical = converted("hierarchical", extract_flag(hierarchical_arg));
        bool bom = converted("bom", extract_flag(bom_arg));
        std::optional<std::string> text = render_table_under_lock(self, paths, view_path, hierarchical);
        // Returns before the write, so an empty view neither creates nor replaces the file.
        if (!text) Py_RETURN_FALSE;
        // Runs without the session's lock, so a slow disk does not hold up other calls on the same
        // session.
        raise_if_failed(write_table_csv_file(*text, output, bom));
        Py_RETURN_TRUE;
    });
}

// Exports a matrix straight to a file, without first making the CSV text in memory. A repeated
// export of the same view can take the matrix from the session's cache, but the file is written
// each time.
PyObject* export_matrix_csv(PyObject* self, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&]() -> PyObject* {
        static const char* const keywords[] = {"paths", "view_path", "output_file", "bom", nullptr};
        PyObject* paths_arg = nullptr;
        PyObject* view_arg = nullptr;
        PyObject* output_arg = nullptr;
        PyObject* bom_arg = Py_False;
        parse_arguments(args, kwargs, "OOO|O:export_matrix_csv", keywords, &paths_arg, &view_arg, &output_arg, &bom_arg);
        std::vector<std::filesystem::path> paths = extract_paths(paths_arg);
        std::string view_path = extract_view_path(view_arg);
        std::filesystem::path output = converted("output_file", extract_path(output_arg));
        bool bom = converted("bom", extract_flag(bom_arg));
        SessionShared& session = session_of(self);
        // Held until the lambda ends, so it also covers the file write below; other calls on this
        // session must wait for it.
        auto guard = pyapi::value_or_raise(session.lock.acquire());
        tables::RenderedMatrix matrix = value_or_raise_tables(session_export_matrix(session.state, paths, view_path));
        bool written = pyapi::value_or_raise(write_matrix_csv_file(matrix, output, bom));
        // True and False are shared objects, so the chosen one is wrapped from a borrowed pointer
        // and then released to the caller as a reference of its own.
        return pyapi::Ref::borrow(written ? Py_True : Py_False).release();
    });
}

constexpr const char* tables_session_doc =
    "TablesSession(stdlib_root=None)\n--\n\n"
    "A warm one-shot tables workspace: it builds the model on first use and re-uses it across calls with the "
    "same file list, the same warm re-use that the modeller's command line gets by holding one guard for its "
    "whole export loop.";

// The flags must match the functions: METH_VARARGS with METH_KEYWORDS makes Python pass self, the
// tuple and the keyword dictionary. The cast through a plain function pointer is needed because
// PyCFunction has only two parameters. The first line of each text, up to the "--" marker, is what
// Python shows as the signature, so its defaults must follow the code. The null entry ends the
// table.
PyMethodDef tables_session_methods[] = {
    {"list_views", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&list_views)),
     METH_VARARGS | METH_KEYWORDS,
     "list_views($self, paths, max_file_name_length=100)\n--\n\n"
     "Enumerate the model's user views as `ViewRow` records, each carrying the file it exports to."},
    {"export_table_csv", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&export_table_csv)),
     METH_VARARGS | METH_KEYWORDS,
     "export_table_csv($self, paths, view_path, hierarchical=False)\n--\n\n"
     "Render a table or hierarchical table view to a CSV string under the strict soundness gate. None means that "
     "the view has no rows or columns and the caller owns the skip note. `hierarchical` is the `hierarchical` "
     "property of the row that `view_path` came from; it is a parameter only because a caller may hold a path "
     "without the row."},
    {"export_table_csv_to_file",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&export_table_csv_to_file)),
     METH_VARARGS | METH_KEYWORDS,
     "export_table_csv_to_file($self, paths, view_path, output_file, hierarchical=False, bom=False)\n--\n\n"
     "Render a table or hierarchical table view straight to `output_file` under the strict soundness gate, with "
     "the byte-order mark on request. Returns False, writing nothing, when the view has no rows or columns. It is "
     "the counterpart of `export_matrix_csv`, so that a front end exporting a directory of views takes one shape "
     "for both kinds and leaves the byte-order mark and the staged write to the session; `export_table_csv` "
     "remains for a caller that wants the CSV itself."},
    {"export_matrix_csv", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&export_matrix_csv)),
     METH_VARARGS | METH_KEYWORDS,
     "export_matrix_csv($self, paths, view_path, output_file, bom=False)\n--\n\n"
     "Render a matrix view, editable or read-only, straight to `output_file` under the strict soundness gate. It "
     "streams instead of returning a string, because a dense matrix CSV can reach gigabytes. Returns False, "
     "writing nothing, when the view has no rows or columns."},
    {nullptr, nullptr, 0, nullptr},
};

// The deallocator is instantiated for the same record as the size in the spec; the two must change
// together, or the object would be destroyed as the wrong type. The zero slot ends the list.
PyType_Slot tables_session_slots[] = {
    {Py_tp_doc, const_cast<char*>(tables_session_doc)},
    {Py_tp_new, reinterpret_cast<void*>(&tables_session_new)},
    {Py_tp_methods, tables_session_methods},
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc_record_object<TablesSessionRecord>)},
    {0, nullptr},
};

// The part of the name before the last dot becomes the class's module. With only the default
// flags, Python code cannot subclass it and the cycle collector does not track its instances.
PyType_Spec tables_session_spec = {
    "quarve._quarve_ext.TablesSession",
    static_cast<int>(sizeof(RecordObject<TablesSessionRecord>)),
    0,
    Py_TPFLAGS_DEFAULT,
    tables_session_slots,
};

pyapi::ObjectCell tables_session_cell([] { return class_from_spec(tables_session_spec); });

} // namespace

// The class is lent as a borrowed reference, so a caller that keeps it needs a reference of its
// own. A failure to create it comes back in the result.
pyapi::PyResult<pyapi::Borrowed> tables_session_type_object() { return tables_session_cell.get(); }

} // namespace quarve::tables_module
