/*
 * Publishes the tables functions to Python: a static table pairs each name and docstring with an
 * entry point, and add_tables_functions puts the rows into a module. A call from Python reaches
 * with_unicode first, which opens the Unicode services and only then passes the untouched
 * arguments to the real body. entry gives that wrapper the pointer type that the method table
 * wants. A new function therefore needs a body declared in the header and a row that names it
 * through entry; a row pointing straight at the body would skip the Unicode step.
 */
#include "modeler/tables_module/module_functions.hpp"

#include "modeler/tables_module/unicode_entry.hpp"
#include "pyapi/module_attributes.hpp"

namespace quarve::tables_module {
namespace {

// Every function opens the Unicode services before its body runs.
template <PyObject* (*Body)(PyObject*, PyObject*, PyObject*)>
PyObject* with_unicode(PyObject* module, PyObject* args, PyObject* kwargs) {
    // A null result tells the interpreter that an exception is set, and returning null without one
    // makes it raise SystemError instead. The check runs on every call, not at import, so a
    // failure here surfaces as the exception of the function that was called, and its body has not
    // touched the arguments yet.
    if (!open_unicode_or_set_error()) return nullptr;
    // Nothing here catches C++ exceptions, so a body has to stop its own before it returns, as the
    // name functions do with pyapi::guarded. The argument references are borrowed from the
    // interpreter and are passed on as they came, with kwargs null when the call used no keywords.
    return Body(module, args, kwargs);
}

// Body is a template argument, not a runtime value, because a PyCFunction has no room for extra
// data. Each body thus gets its own with_unicode function with its own address to put into the
// table.
template <PyObject* (*Body)(PyObject*, PyObject*, PyObject*)>
constexpr PyCFunction entry() {
    // PyCFunction is declared with two parameters while the wrapper takes three. The step through
    // `void (*)()` is the usual way to cast between function types without a compiler warning. The
    // interpreter casts back to the three-parameter type before calling, and it does so only
    // because the row's flags include METH_KEYWORDS.
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&with_unicode<Body>));
}

// These flags and the signature of with_unicode must agree. Together they make the interpreter
// pass a tuple of positional arguments and a dictionary of keywords; with METH_VARARGS alone it
// would call with two arguments and the wrapper would read a third that was never passed.
constexpr int positional_or_keyword = METH_VARARGS | METH_KEYWORDS;

// The array needs static storage, because the function objects keep pointers to their rows. In
// each docstring the interpreter takes the first line, up to the `--` line, as the text signature
// that inspect and help show, and the rest as the documentation. That first line is text only and
// sets no defaults: `max=5` takes effect through the 5 written in py_suggest_qualified_names, so a
// changed default has to be changed in both places. The table has no null row at its end, so it
// cannot be handed to an interface that looks for one.
PyMethodDef tables_functions[] = {
    {"parse_qualified_name", entry<&py_parse_qualified_name>(), positional_or_keyword,
     "parse_qualified_name(name)\n--\n\n"
     "A qualified name as text, read back into the modelling package's own `QualifiedName`.\n\n"
     "The inverse of the notation that `QualifiedName.__str__` writes, so that a name rendered from a model goes "
     "back in as the segments it was rendered from (`Pkg::'a::b'` is two segments, not the three that splitting "
     "on `::` would find). Parsing also makes two spellings of one name agree: the notation allows quoting any "
     "segment and both spellings parse to the same segments, so re-rendering either gives the package's own "
     "spelling back, the normalisation a name from outside needs before it is compared with a name from the "
     "model.\n\nRaises `ValueError` for text that is not a qualified name at all, which is a different and more "
     "useful answer than \"no view has this name\" (`Pkg::a b` names nothing in any model)."},
    {"suggest_qualified_names", entry<&py_suggest_qualified_names>(), positional_or_keyword,
     "suggest_qualified_names(input, available, max=5)\n--\n\n"
     "\"Did you mean\" candidates for a missed `--qualified-name`.\n\n"
     "The scoring lives in the modeller's shared suggestions code, the same function the modeller's command "
     "line calls, so that all front ends rank candidates identically by construction."},
    {"missing_views_message", entry<&py_missing_views_message>(), positional_or_keyword,
     "missing_views_message(missing, available)\n--\n\n"
     "The modeller's strict filter-miss wording for the table-export command's name filter: the missing names "
     "plus, per name, \"Did you mean?\" candidates drawn from the model's Table and Matrix views.\n\n"
     "The rendered text crosses the boundary, not the candidate list, because these bytes are the compatibility "
     "surface with the modeller's command line and a second renderer in Python would drift."},
    {"resolve_model_source", entry<&py_resolve_model_source>(), positional_or_keyword,
     "resolve_model_source(patterns, include, exclude, config=None)\n--\n\n"
     "Resolve the model source of the modeller's table-export command exactly as the modeller's command line "
     "does: positional paths, directories and globs plus the include patterns minus the exclude patterns, with "
     "the configuration file (given by `config`, else found by walking up from the current directory) supplying "
     "the `include` and `exclude` fallbacks and the `std` standard-library root.\n\n"
     "Returns the sorted, de-duplicated file paths and the optional standard-library root as `pathlib.Path`, the "
     "lossless spelling and the one that `TablesSession` takes back. Failures raise `RuntimeError` carrying the "
     "engine's text verbatim, to which the front end adds \"Error: \"."},
    {"canonicalize_path", entry<&py_canonicalize_path>(), positional_or_keyword,
     "canonicalize_path(path)\n--\n\n"
     "Canonicalise a path the way the modeller does: resolve the parent and rejoin the final component, so a "
     "path whose last segment does not exist still resolves and a symbolic link as the final component is left "
     "as typed.\n\n"
     "Exposed rather than mirrored in Python because `Path.resolve()` follows the final link and "
     "`os.path.abspath` does not resolve the parent at all. Failures raise `RuntimeError` carrying the message "
     "verbatim, to which the front end adds its \"Error: \" prefix. Takes and returns `pathlib.Path`, because "
     "rendering the result as display text would be lossy for a non-UTF-8 name."},
    {"list_views_from_model", entry<&py_list_views_from_model>(), positional_or_keyword,
     "list_views_from_model(model, max_file_name_length=100)\n--\n\n"
     "Enumerate an already-loaded model's user views as `ViewRow` records, each carrying the file it exports "
     "to. Runs no diagnostics gate."},
    {"export_table_csv_from_model", entry<&py_export_table_csv_from_model>(), positional_or_keyword,
     "export_table_csv_from_model(model, view_path, hierarchical=False)\n--\n\n"
     "Render a table view, or a hierarchical table view, of an already-loaded model to a CSV string.\n\n"
     "None means that the view has no rows or columns, and the caller owns the skip note. `hierarchical` is the "
     "`hierarchical` property of the `ViewRow` that `view_path` came from, a parameter only because a caller may "
     "hold a path without the row. Runs no diagnostics gate."},
    {"export_matrix_csv_from_model", entry<&py_export_matrix_csv_from_model>(), positional_or_keyword,
     "export_matrix_csv_from_model(model, view_path, output_file, bom=False)\n--\n\n"
     "Render a matrix view, editable or read-only (the populate step handles the split), of an already-loaded "
     "model straight to `output_file`.\n\n"
     "It streams instead of returning a string because a dense matrix can reach gigabytes. Returns False, "
     "writing nothing, when the view has no rows or columns. A write that fails part-way leaves whatever was at "
     "`output_file` untouched, the rows having streamed into a temporary file beside it. Runs no diagnostics "
     "gate."},
    {"export_views_from_model", entry<&py_export_views_from_model>(), positional_or_keyword,
     "export_views_from_model(model, output_dir, qualified_names=None, bom=False, max_file_name_length=100)\n--\n\n"
     "Export an already-loaded model's grid views into `output_dir`, one CSV per view, and report what happened "
     "to every view enumerated.\n\n"
     "The rules live here: selection by `qualified_names` (an empty list, like the absence of the option, means "
     "all views), which views are grid views, the file names, and which producer renders each. "
     "`qualified_names` are `QualifiedName` objects of the modelling package, segments rather than spellings; a "
     "caller holding text gets there through `parse_qualified_name`.\n\n"
     "The result is one outcome per view and the qualified names that a \"Did you mean\" suggestion may be drawn "
     "from, which is every table and matrix view of the model, an anonymous one appearing as the empty name. No "
     "two views write to one file, because each is named after its own qualified name and, when two of those "
     "reduce to one file name, all but the first are numbered apart; so every view that renders has a file of "
     "its own, and an outcome that reports an export means the directory holds that view's rows. No diagnostics "
     "gate is run."},
    {"check_file_name_length", entry<&py_check_file_name_length>(), positional_or_keyword,
     "check_file_name_length(characters)\n--\n\n"
     "The same check as the export applies, for a front end that wants to refuse a bad "
     "`--max-file-name-length` before it loads a model, as the modeller's command line does, so that both "
     "command lines fail the same way.\n\n"
     "Raises `ValueError` with the one wording and returns the value, so that it reads as a conversion."},
};

} // namespace

// Row order is the order in which the names reach `__all__`, so moving a row changes what Python
// sees.
void add_tables_functions(PyObject* module) {
    // The array's own length bounds the loop. A failure part-way leaves by exception, and the
    // functions added before it stay on the module.
    for (PyMethodDef& description : tables_functions)
        pyapi::add_public_function(module, description);
}

} // namespace quarve::tables_module
