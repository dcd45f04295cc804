// The environment functions: create an empty environment, list its entries, install one local
// project (a directory or an archive) into it. They work on the environment directly, without
// resolution or network, and raise the registered `env` class only when an environment cannot
// be opened.
#include "bindings/failure_raising.hpp"
#include "bindings/lock_env_values.hpp"
#include "bindings/project_functions.hpp"
#include "bindings/python_function.hpp"
#include "bindings/python_log_bridge.hpp"
#include "bindings/registered_errors.hpp"
#include "core/config/project_write_roots.hpp"
#include "core/env/env_checksum.hpp"
#include "core/env/env_put_project.hpp"
#include "core/env/local_env_create.hpp"
#include "core/project/local_kpar_project.hpp"
#include "core/project/local_src_project.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/unicode/unicode_services.hpp"
#include "pyapi/python_error.hpp"

#include <fmt/format.h>

namespace bundra::py {
namespace {

constexpr const char* local_dir_parameters[] = {"path"};
constexpr const char* env_path_parameter[] = {"env_path"};
// The order fixes the indices used in the function body: 0 is `env_path`, 1 is `iri`, 2 is
// `location`.
constexpr const char* install_parameters[] = {"env_path", "iri", "location"};
const pyapi::Signature local_dir_signature{"do_env_py_local_dir", local_dir_parameters, 1};
const pyapi::Signature projects_signature{"do_env_projects_py", env_path_parameter, 1};
const pyapi::Signature install_signature{"do_env_install_path_py", install_parameters, 3};

// Creates the environment and returns None. Errors are thrown inside the lambda as Python
// exceptions for run_python_function to deal with.
PyObject* do_env_py_local_dir(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(local_dir_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string path = arguments.text(0);
        install_python_log_bridge();
        auto created = env::create_local_env(path);
        if (!created) {
            // An existing target is told apart by the error's variant and gets its message alone;
            // other failures get the whole chain. FileExistsError is a subclass of OSError in
            // Python, so a caller catching OSError sees both.
            const bool exists = std::holds_alternative<model::EnvCreateError::AlreadyExists>(created.error().variant());
            if (exists) pyapi::raise(PyExc_FileExistsError, created.error().message());
            pyapi::raise(PyExc_OSError, platform::format_error_chain(created.error()));
        }
        return none();
    });
}

PyObject* do_env_projects_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(projects_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string env_path = arguments.text(0);
        install_python_log_bridge();
        env::LocalDirectoryEnvironment env = open_env_or_raise(env_path);
        // The list comes from the manifest loaded with the environment; the project directories it
        // names are not visited here.
        return pyapi::value_or_raise(build_python_list(env.manifest.project));
    });
}

// Puts the project into the environment after its version and checksum were read.
template <class P>
void put_project(env::LocalDirectoryEnvironment& env, const std::string& iri, const std::string& version,
                 const project::StoredChecksum& checksum, const P& project) {
    // A template because directories and archives arrive as different project types. Only failure
    // matters here: any value in the result is dropped.
    value_or_runtime_error(env::env_put_project(env, {iri, version, env::env_checksum_of(checksum)}, project));
}

// Reads everything it needs from the directory before calling put_project, so a project without a
// version or with a failing checksum leaves the environment unwritten.
void install_directory(env::LocalDirectoryEnvironment& env, const std::string& iri, const std::string& location) {
    project::LocalSrcProject project = project::LocalSrcProject::at(location);
    // Two levels of result: a failed read throws inside value_or_runtime_error, while a read that
    // worked but found no version leaves the optional empty for the next line.
    std::optional<std::string> version = value_or_runtime_error(model::local_project_read_version(project, config::project_write_roots));
    if (!version) pyapi::raise(PyExc_RuntimeError, fmt::format("project at {} lacks project information", location));
    project::StoredChecksum checksum = value_or_runtime_error(project::local_src_stored_checksum(project));
    put_project(env, iri, *version, checksum, project);
}

// An archive without `.project.json` has no root to open; like one whose root lacks the file,
// it lacks project information.
bool lacks_project_file(const project::LocalKparError& error) {
    return std::holds_alternative<project::LocalKparError::NotFound>(error.variant());
}

// Works like install_directory, but reads the information and checksum from the archive. Both are
// in hand before put_project writes to the environment.
void install_archive(env::LocalDirectoryEnvironment& env, const std::string& iri, const std::string& location) {
    project::LocalKparProject project(location);
    auto read = project.read_info();
    // Two outcomes mean the same to the caller: the read failed with NotFound, or it succeeded and
    // held no information. Other read errors pass this test and are raised with their own text by
    // the next statement.
    if ((!read && lacks_project_file(read.error())) || (read && !*read))
        pyapi::raise(PyExc_RuntimeError, fmt::format("project at `{}` lacks project information", location));
    // The check above has ruled out an empty result, which is what makes `info->version` valid
    // below.
    project::KparInfo info = value_or_runtime_error(std::move(read));
    std::optional<project::StoredChecksum> checksum = value_or_runtime_error(project.stored_checksum_hex());
    // The checksum read can succeed and still hold nothing; that is reported as a project that
    // cannot be found.
    if (!checksum) pyapi::raise(PyExc_RuntimeError, fmt::format("unable to find project at `{}`", location));
    put_project(env, iri, info->version, *checksum, project);
}

// Copies the three texts, opens the environment, then lets the file system decide which installer
// handles `location`. The environment is opened first, so when both paths are bad the caller sees
// the environment's error.
PyObject* do_env_install_path_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(install_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string env_path = arguments.text(0);
        std::string iri = arguments.text(1);
        std::string location = arguments.text(2);
        install_python_log_bridge();
        // Installed directories are named through the Unicode services: open them before the env.
        if (auto unicode = platform::unicode::open_unicode_services(); !unicode)
            pyapi::raise(PyExc_RuntimeError, unicode.error().message());
        env::LocalDirectoryEnvironment env = open_env_or_raise(env_path);
        auto metadata = platform::fs::fs_metadata(location);
        if (!metadata) pyapi::raise(PyExc_OSError, platform::format_error_chain(metadata.error()));
        // The kind of file decides, not its name: a directory is read as a source project and a
        // regular file as an archive, whatever its extension. Anything else, such as a device, is
        // refused.
        if (metadata->is_dir())
            install_directory(env, iri, location);
        else if (metadata->is_file())
            install_archive(env, iri, location);
        else
            pyapi::raise(PyExc_RuntimeError, fmt::format("unable to find project at `{}`", location));
        return none();
    });
}

} // namespace

// CPython keeps a pointer to the PyMethodDef in the function object it creates, so the definition
// needs static storage and is handed out by reference.
PyMethodDef& env_local_dir_method() {
    // The text before "--" follows CPython's form for built-in signatures, so the name and
    // parameters there must match the real ones.
    static PyMethodDef method =
        fast_method("do_env_py_local_dir", &do_env_py_local_dir, "do_env_py_local_dir(path)\n--\n\n");
    return method;
}

PyMethodDef& env_projects_method() {
    static PyMethodDef method = fast_method(
        "do_env_projects_py", &do_env_projects_py,
        "do_env_projects_py(env_path)\n--\n\n"
        "The entries of the environment's `env.toml`, in file order. Each is\nconverted to a dict by the entry "
        "record's own Python conversion.\n`path` is returned verbatim (relative to the\nenvironment directory, or to "
        "the workspace/project root for editable\nentries).");
    return method;
}

PyMethodDef& env_install_path_method() {
    // The parameter names in this text repeat `install_parameters` by hand; a change to one needs
    // the same change in the other.
    static PyMethodDef method = fast_method("do_env_install_path_py", &do_env_install_path_py,
                                            "do_env_install_path_py(env_path, iri, location)\n--\n\n");
    return method;
}

} // namespace bundra::py
