// Placeholders for `_run_cli` and `_render_long_help` until the command-line run is linked into
// this module: both bind their arguments like the real functions and then raise, so a caller
// can never mistake them for a run that succeeded.
#include "bindings/project_functions.hpp"
#include "bindings/python_function.hpp"
#include "pyapi/error.hpp"

namespace bundra::py {
namespace {

constexpr const char* run_parameters[] = {"args"};
constexpr const char* help_parameters[] = {"prog", "args"};
const pyapi::Signature run_signature{"_run_cli", run_parameters, 1};
const pyapi::Signature help_signature{"_render_long_help", help_parameters, 2};

constexpr const char* not_linked = "the command line is not part of this build of the extension";

PyObject* run_cli(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(run_signature, args, nargs, kwnames, [](const CallArguments& arguments) -> pyapi::Ref {
        arguments.convert(0, extract_text_list);
        pyapi::raise(PyExc_NotImplementedError, not_linked);
    });
}

PyObject* render_long_help(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(help_signature, args, nargs, kwnames, [](const CallArguments& arguments) -> pyapi::Ref {
        arguments.text(0);
        arguments.convert(1, extract_text_list);
        pyapi::raise(PyExc_NotImplementedError, not_linked);
    });
}

} // namespace

PyMethodDef& run_cli_method() {
    static PyMethodDef method = fast_method("_run_cli", &run_cli, "_run_cli($module, args)\n--\n\n");
    return method;
}

PyMethodDef& render_long_help_method() {
    static PyMethodDef method =
        fast_method("_render_long_help", &render_long_help, "_render_long_help($module, prog, args)\n--\n\n");
    return method;
}

} // namespace bundra::py
