// The module functions over the views of an already-loaded model. None builds a model and none
// runs a diagnostics gate.
#include "modeler/tables_module/argument_conversion.hpp"
#include "modeler/tables_module/boundary_errors.hpp"
#include "modeler/tables_module/export_outcome_class.hpp"
#include "modeler/tables_module/module_functions.hpp"
#include "modeler/tables_module/table_export.hpp"
#include "modeler/tables_module/view_row_class.hpp"
#include "modeler/tables_module/view_rows.hpp"
#include "modeler/tables_module/views_export.hpp"

#include "pyapi/guard.hpp"
#include "pyapi/python_error.hpp"
#include "pyapi/value_extract.hpp"

namespace quarve::tables_module {
namespace {

// An omitted argument arrives as null and gives 100. An explicit None is not null, so it goes
// through `extract_count` like any other value.
std::uint64_t file_name_length_argument(PyObject* argument) {
    return argument == nullptr ? 100 : converted("max_file_name_length", extract_count(argument));
}

} // namespace

// Lists the views as `ViewRow` objects. Enumeration comes first and the rows are built from the
// complete list, because a file name depends on which other views clash with it.
PyObject* py_list_views_from_model(PyObject*, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&] {
        static const char* const keywords[] = {"model", "max_file_name_length", nullptr};
        PyObject* model_arg = nullptr;
        PyObject* length_arg = nullptr;
        // The pointers start as null because parsing leaves those of omitted optional arguments
        // untouched; the code below relies on that to apply defaults.
        parse_arguments(args, kwargs, "O|O:list_views_from_model", keywords, &model_arg, &length_arg);
        bridge::ModelRef model = converted("model", extract_model(model_arg));
        std::uint64_t max_file_name_length = file_name_length_argument(length_arg);
        // The length is checked before the model is enumerated, and before the cast to `size_t`
        // further down.
        raise_if_failed(check_csv_file_name_length(max_file_name_length));
        std::vector<tables::ListedView> views = value_or_raise_tables(tables::enumerate_views(model));
        std::vector<ViewRow> rows =
            pyapi::value_or_raise(build_view_rows(views, static_cast<std::size_t>(max_file_name_length)));
        return pyapi::value_or_raise(pyapi::build_python_list_of(rows, [](const ViewRow& row) {
                   return pyapi::PyResult<pyapi::Ref>(view_row_into_py(row));
               })).release();
    });
}

// Returns the CSV as a Python string and takes no output path, unlike the matrix export below,
// which writes a file and returns a bool.
PyObject* py_export_table_csv_from_model(PyObject*, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&] {
        static const char* const keywords[] = {"model", "view_path", "hierarchical", nullptr};
        PyObject* model_arg = nullptr;
        PyObject* path_arg = nullptr;
        PyObject* hierarchical_arg = nullptr;
        parse_arguments(args, kwargs, "OO|O:export_table_csv_from_model", keywords, &model_arg, &path_arg,
                        &hierarchical_arg);
        bridge::ModelRef model = converted("model", extract_model(model_arg));
        std::string view_path = converted("view_path", pyapi::extract_text(path_arg));
        // The null test must come first: it makes an omitted flag false and keeps null out of
        // `extract_flag`.
        bool hierarchical = hierarchical_arg != nullptr && converted("hierarchical", extract_flag(hierarchical_arg));
        std::optional<std::string> text =
            value_or_raise_tables(render_table_csv_from_model(model, view_path, hierarchical));
        // Having no text is reported as None, so a caller can tell it from a string that happens
        // to be empty.
        if (!text) Py_RETURN_NONE;
        return pyapi::str(*text).release();
    });
}

// Renders one matrix view and writes it to `output_file`. All four arguments are converted before
// rendering starts, so a bad `bom` is reported before any of that work.
PyObject* py_export_matrix_csv_from_model(PyObject*, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&] {
        static const char* const keywords[] = {"model", "view_path", "output_file", "bom", nullptr};
        PyObject* model_arg = nullptr;
        PyObject* path_arg = nullptr;
        PyObject* output_arg = nullptr;
        PyObject* bom_arg = nullptr;
        parse_arguments(args, kwargs, "OOO|O:export_matrix_csv_from_model", keywords, &model_arg, &path_arg,
                        &output_arg, &bom_arg);
        bridge::ModelRef model = converted("model", extract_model(model_arg));
        std::string view_path = converted("view_path", pyapi::extract_text(path_arg));
        std::filesystem::path output_file = converted("output_file", extract_path(output_arg));
        bool bom = bom_arg != nullptr && converted("bom", extract_flag(bom_arg));
        tables::RenderedMatrix matrix = value_or_raise_tables(export_matrix_from_model(model, view_path));
        // The output path is first used here, after rendering has succeeded, so a view that fails
        // to render leaves that file alone. A false result is not an error: it reaches Python as
        // False.
        bool written = pyapi::value_or_raise(write_matrix_csv_file(matrix, output_file, bom));
        return pyapi::Ref::checked(PyBool_FromLong(written)).release();
    });
}

// Exports views into a directory and returns a pair: the list of `ExportOutcome` objects and the
// list of available names. A failure that belongs to one view travels in that outcome's `error`,
// while a failed result of the export call as a whole is raised and no pair is returned.
PyObject* py_export_views_from_model(PyObject*, PyObject* args, PyObject* kwargs) {
    return pyapi::guarded([&] {
        static const char* const keywords[] = {"model", "output_dir", "qualified_names", "bom",
                                               "max_file_name_length", nullptr};
        PyObject* model_arg = nullptr;
        PyObject* dir_arg = nullptr;
        PyObject* names_arg = nullptr;
        PyObject* bom_arg = nullptr;
        PyObject* length_arg = nullptr;
        parse_arguments(args, kwargs, "OO|OOO:export_views_from_model", keywords, &model_arg, &dir_arg, &names_arg,
                        &bom_arg, &length_arg);
        bridge::ModelRef model = converted("model", extract_model(model_arg));
        std::filesystem::path output_dir = converted("output_dir", extract_path(dir_arg));
        std::optional<std::vector<pyapi::Ref>> names;
        // Omitted and None mean the same here: `names` stays empty, which the exporter can tell
        // apart from a list that was given.
        if (names_arg != nullptr && names_arg != Py_None)
            names = converted("qualified_names", extract_qualified_names(names_arg));
        bool bom = bom_arg != nullptr && converted("bom", extract_flag(bom_arg));
        std::uint64_t max_file_name_length = file_name_length_argument(length_arg);

        ViewsExport exported =
            pyapi::value_or_raise(export_views_to_directory(model, output_dir, names, bom, max_file_name_length));
        pyapi::Ref outcomes = pyapi::Ref::checked(PyList_New(0));
        // Each outcome is moved into its Python object, so `exported.outcomes` must not be read
        // after this loop. `PyList_Append` takes its own reference, so the temporary one may be
        // dropped at the end of the statement.
        for (ExportOutcome& outcome : exported.outcomes)
            if (PyList_Append(outcomes.get(), export_outcome_into_py(std::move(outcome)).get()) != 0)
                throw pyapi::PythonErrorSet();
        // Each name is cloned because the new list needs a reference of its own while `exported`
        // still holds one.
        pyapi::Ref available = pyapi::value_or_raise(pyapi::build_python_list_of(
            exported.available_names, [](const pyapi::Ref& name) { return pyapi::PyResult<pyapi::Ref>(name.clone()); }));
        // `PyTuple_Pack` adds references to both lists, so the local ones are still released
        // normally. `release` hands the tuple's reference to the interpreter, as a C function's
        // result must be.
        return pyapi::Ref::checked(PyTuple_Pack(2, outcomes.get(), available.get())).release();
    });
}

} // namespace quarve::tables_module
