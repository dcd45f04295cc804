/*
 * Loads a Python module from source text carried in the library and uses its `Workspace` class to
 * build a model. `workspace_module_cell` keeps the loaded module, and each `build_workspace` call
 * fetches the class from it, turns the C++ arguments into Python objects, calls the class, then
 * its `build`, and checks the result pair. A failed Python call at any step becomes the returned
 * error, and the `Ref` objects made up to then release their references on the way out.
 */
#include "modeler/tables_module/workspace_module.hpp"

#include "modeler/bridge/result_pairs.hpp"
#include "modeler/tables_module/pathlib_path.hpp"
#include "modeler/tables_module/workspace_module_source.hpp"
#include "pyapi/object_cell.hpp"

#include <fmt/format.h>

namespace quarve::tables_module {
namespace {

constexpr std::string_view workspace_file_name = "quarve_modeler_workspace.py";
constexpr std::string_view workspace_module_name = "quarve_modeler_workspace";

pyapi::PyResult<pyapi::Ref> load_workspace_module() {
    // The C calls below take NUL-ended strings and would stop at an embedded NUL, so a cut-off
    // source could compile without complaint.
    for (std::string_view text : {workspace_module_source, workspace_file_name, workspace_module_name}) {
        auto checked = check_no_nul(text);
        if (!checked) return std::unexpected(std::move(checked.error()));
    }
    // A `string_view` need not end in a NUL, so each text is copied into a `std::string` before
    // `c_str()` is passed on.
    const std::string source(workspace_module_source);
    const std::string file_name(workspace_file_name);
    const std::string module_name(workspace_module_name);
    // The file name is a label for tracebacks; no file is opened.
    pyapi::Ref code = pyapi::Ref::steal(Py_CompileString(source.c_str(), file_name.c_str(), Py_file_input));
    if (!code) return pyapi::fetch_error();
    pyapi::Ref module = pyapi::Ref::steal(PyImport_ExecCodeModuleEx(module_name.c_str(), code.get(), file_name.c_str()));
    if (!module) return pyapi::fetch_error();
    // `PyImport_ExecCodeModuleEx` returns what `sys.modules` holds under the name after execution,
    // and the executed code may have replaced that entry with another object.
    if (PyModule_Check(module.get()) == 0)
        return std::unexpected(pyapi::PythonError::make(PyExc_TypeError, "'quarve_modeler_workspace' is not a module"));
    return module;
}

pyapi::ObjectCell workspace_module_cell(&load_workspace_module);

pyapi::PyResult<pyapi::Ref> workspace_keywords(const std::optional<std::string>& sysml_source, bool attach_comments,
                                               const std::optional<std::filesystem::path>& stdlib_dir) {
    pyapi::Ref keywords = pyapi::Ref::steal(PyDict_New());
    if (!keywords) return pyapi::fetch_error();
    // The explicit size keeps a NUL inside the source, which `check_no_nul` is not asked about
    // here. Bytes that are not valid UTF-8 fail with Python's decoding error. An absent source
    // becomes `None`, while an empty one stays an empty `str`.
    pyapi::Ref source = sysml_source ? pyapi::Ref::steal(PyUnicode_FromStringAndSize(
                                           sysml_source->data(), static_cast<Py_ssize_t>(sysml_source->size())))
                                     : pyapi::Ref::borrow(Py_None);
    if (!source) return pyapi::fetch_error();
    pyapi::Ref stdlib = pyapi::Ref::borrow(Py_None);
    if (stdlib_dir) {
        auto path = to_pathlib_path(*stdlib_dir);
        if (!path) return std::unexpected(std::move(path.error()));
        stdlib = std::move(*path);
    }
    // `PyDict_SetItemString` takes its own references, so `source` and `stdlib` are still released
    // by their `Ref`s.
    if (PyDict_SetItemString(keywords.get(), "sysml_source", source.get()) != 0 ||
        PyDict_SetItemString(keywords.get(), "attach_comments", attach_comments ? Py_True : Py_False) != 0 ||
        PyDict_SetItemString(keywords.get(), "stdlib_dir", stdlib.get()) != 0)
        return pyapi::fetch_error();
    return keywords;
}

pyapi::PyResult<pyapi::Ref> path_list(const std::vector<std::filesystem::path>& paths) {
    pyapi::Ref list = pyapi::Ref::steal(PyList_New(0));
    if (!list) return pyapi::fetch_error();
    for (const std::filesystem::path& path : paths) {
        auto item = to_pathlib_path(path);
        if (!item) return std::unexpected(std::move(item.error()));
        if (PyList_Append(list.get(), item->get()) != 0) return pyapi::fetch_error();
    }
    return list;
}

} // namespace

// The position counts bytes from 0: for the bytes `a`, NUL, `b` the message names position 1.
pyapi::PyResult<void> check_no_nul(std::string_view text) {
    std::size_t position = text.find('\0');
    if (position == std::string_view::npos) return {};
    return std::unexpected(pyapi::PythonError::make(
        PyExc_ValueError,
        fmt::format("embedded NUL in Python source: nul byte found in provided data at position: {}", position)));
}

pyapi::PyResult<pyapi::Borrowed> workspace_module() { return workspace_module_cell.get(); }

pyapi::PyResult<WorkspaceBuild> build_workspace(const std::vector<std::filesystem::path>& paths,
                                                const std::optional<std::string>& sysml_source,
                                                bool attach_comments,
                                                const std::optional<std::filesystem::path>& stdlib_dir) {
    auto module = workspace_module();
    if (!module) return std::unexpected(std::move(module.error()));
    pyapi::Ref workspace_class = pyapi::Ref::steal(PyObject_GetAttrString(module->get(), "Workspace"));
    if (!workspace_class) return pyapi::fetch_error();
    auto keywords = workspace_keywords(sysml_source, attach_comments, stdlib_dir);
    if (!keywords) return std::unexpected(std::move(keywords.error()));
    auto list = path_list(paths);
    if (!list) return std::unexpected(std::move(list.error()));
    // The list is the single positional argument. Packing it in a tuple of one keeps the paths
    // from being spread over several parameters.
    pyapi::Ref arguments = pyapi::Ref::steal(PyTuple_Pack(1, list->get()));
    if (!arguments) return pyapi::fetch_error();
    pyapi::Ref workspace = pyapi::Ref::steal(PyObject_Call(workspace_class.get(), arguments.get(), keywords->get()));
    if (!workspace) return pyapi::fetch_error();
    pyapi::Ref built = pyapi::Ref::steal(PyObject_CallMethod(workspace.get(), "build", nullptr));
    if (!built) return pyapi::fetch_error();
    auto pair = bridge::extract_model_and_diagnostics(pyapi::Borrowed(built.get()));
    if (!pair) return std::unexpected(std::move(pair.error()));
    return WorkspaceBuild{std::move(workspace), std::move(pair->first), std::move(pair->second)};
}

} // namespace quarve::tables_module
