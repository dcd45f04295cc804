// `do_root_py` and `do_discover_py`: the project and workspace roots above a path, found by the
// walk the command line makes before every command, canonicalised.
#include "bindings/failure_raising.hpp"
#include "bindings/project_functions.hpp"
#include "bindings/python_function.hpp"
#include "bindings/python_log_bridge.hpp"
#include "bindings/registered_errors.hpp"
#include "core/config/discovery.hpp"
#include "platform/fs/fs_ops.hpp"
#include "pyapi/python_error.hpp"

namespace bundra::py {
namespace {

// Two searches that start from one path and answer with canonical paths. Each entry point copies
// out its argument, installs the log bridge before any search runs, then passes what it found
// through `canonical_root_or_none`, together with the raiser that suits it: OSError for
// `do_root_py`, the project error chain for `do_discover_py`. The accessors at the end hand out
// the method records.
constexpr const char* root_parameters[] = {"path"};
const pyapi::Signature root_signature{"do_root_py", root_parameters, 1};
const pyapi::Signature discover_signature{"do_discover_py", root_parameters, 1};

[[noreturn]] void raise_os_error(const platform::Error& error) {
    pyapi::raise(PyExc_OSError, platform::format_error_chain(error));
}

// The canonical root, or None.
pyapi::Ref canonical_root_or_none(const std::optional<std::string>& root, void (*fail)(const platform::Error&)) {
    if (!root) return none();
    auto canonical = platform::fs::fs_canonicalize(*root);
    // `fail` must not return: the next line reads a value that `canonical` does not hold after a
    // failure.
    if (!canonical) fail(canonical.error());
    return pyapi::str(*canonical);
}

PyObject* do_root_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(root_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string path = arguments.text(0);
        install_python_log_bridge();
        auto root = config::discover_project(path);
        // A result around an optional: this tests for a failed search, while `*root` may still be
        // empty because nothing was found.
        if (!root) raise_os_error(root.error());
        return canonical_root_or_none(*root, raise_os_error);
    });
}

PyObject* do_discover_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(discover_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string path = arguments.text(0);
        install_python_log_bridge();
        auto project = config::discover_project(path);
        if (!project) raise_project_chain(project.error());
        pyapi::Ref project_root = canonical_root_or_none(*project, raise_project_chain);
        // Starts from `path` again, not from the project, so a workspace is reported even where no
        // project is found; a project outside a workspace gives `(root, None)`.
        auto workspace = config::discover_workspace(path);
        if (!workspace) raise_project_chain(workspace.error());
        std::optional<std::string> workspace_dir;
        if (*workspace) workspace_dir = (*workspace)->root;
        pyapi::Ref workspace_root = canonical_root_or_none(workspace_dir, raise_project_chain);
        // PyTuple_Pack takes its own references, so both Refs still release theirs.
        return pyapi::Ref::checked(PyTuple_Pack(2, project_root.get(), workspace_root.get()));
    });
}

} // namespace

PyMethodDef& root_method() {
    // Static because CPython's function objects keep a pointer to their PyMethodDef.
    static PyMethodDef method = fast_method("do_root_py", &do_root_py, "do_root_py(path)\n--\n\n");
    return method;
}

PyMethodDef& discover_method() {
    static PyMethodDef method = fast_method(
        "do_discover_py", &do_discover_py,
        "do_discover_py(path)\n--\n\n"
        "`(project_root, workspace_root)`, both canonicalized as `do_root_py` does,\nfound by walking up from `path` "
        "exactly as the CLI does before every\ncommand.");
    return method;
}

} // namespace bundra::py
