// Functions on one local project directory that resolve nothing: creating a project, building
// its archive, reading its two files, and the round trip of the model dicts. Failures are the
// interpreter's built-in classes, chosen by the kind of failure; the registered ones are never used.
#include "bindings/file_size_refusal.hpp"
#include "bindings/kpar_build_error_class.hpp"
#include "bindings/project_functions.hpp"
#include "bindings/project_model_values.hpp"
#include "bindings/python_function.hpp"
#include "bindings/python_log_bridge.hpp"
#include "core/config/project_write_roots.hpp"
#include "core/model/local_src_project_files.hpp"
#include "core/operations/build/build_kpar.hpp"
#include "core/operations/init/init_error.hpp"
#include "core/operations/init/init_project.hpp"
#include "core/operations/build/kpar_build_options.hpp"
#include "core/resolve/info_lookup.hpp"
#include "pyapi/python_error.hpp"

namespace bundra::py {
namespace {

// The order is a contract: the function bodies read arguments by index into these arrays.
// `license` is index 4 here and is read with `optional_text(4)`, so moving a name means
// renumbering the reads.
constexpr const char* init_parameters[] = {"name", "publisher", "version", "path", "license"};
constexpr const char* build_parameters[] = {"output_path", "project_path", "compression"};
constexpr const char* info_path_parameters[] = {"path"};
constexpr const char* roundtrip_parameters[] = {"info", "metadata"};
// The trailing number agrees with the count of parameters that have no default in the text
// signature: 4 of the 5 here, because `license=None`, but all 3 for `do_build_py`. Change both
// together.
const pyapi::Signature init_signature{"do_init_py_local_file", init_parameters, 4};
const pyapi::Signature build_signature{"do_build_py", build_parameters, 3};
const pyapi::Signature info_path_signature{"do_info_py_path", info_path_parameters, 1};
const pyapi::Signature roundtrip_signature{"_do_model_roundtrip_py", roundtrip_parameters, 2};

// A file that exists already, a file-system or path failure, or unusable content.
PyObject* project_error_class(const model::ProjectError& error) {
    // The lambda is instantiated once per alternative, so the class is chosen by type and the
    // error's text plays no part. An alternative not named below falls to ValueError without a
    // compile error.
    return std::visit(
        [](const auto& kind) -> PyObject* {
            using K = std::decay_t<decltype(kind)>;
            // `kind` arrives as a const reference, so the comparison needs the decayed type `K`;
            // comparing `decltype(kind)` itself would match nothing.
            if constexpr (std::is_same_v<K, model::ProjectError::AlreadyExists>) return PyExc_FileExistsError;
            else if constexpr (std::is_same_v<K, model::ProjectError::Io> ||
                               std::is_same_v<K, model::ProjectError::AbsolutePath> ||
                               std::is_same_v<K, model::ProjectError::UnsafePath>)
                return PyExc_OSError;
            else
                return PyExc_ValueError;
        },
        error.variant());
}

// Unwraps a project error held inside the init error, so an existing file still surfaces as
// FileExistsError and not as the general class.
PyObject* init_error_class(const operations::InitError& error) {
    if (const auto* project = std::get_if<operations::InitError::Project>(&error.variant()))
        return project_error_class(project->error);
    // Any other init failure is reported as a bad value.
    return PyExc_ValueError;
}

// Deflated unless another method is named.
operations::KparCompression python_build_compression(const std::optional<std::string>& name) {
    // Absence is settled before parsing, so the parser sees only names the caller really gave.
    if (!name) return operations::KparCompression::Deflated;
    // An unknown name becomes ValueError with the parser's own text. `pyapi::raise` has to leave
    // the function, since the next line dereferences the result.
    auto parsed = operations::parse_kpar_compression(*name);
    if (!parsed) pyapi::raise(PyExc_ValueError, platform::format_error_chain(parsed.error()));
    return *parsed;
}

// Copies the arguments into C++ strings, runs the init operation and answers None; a failure
// leaves the lambda through one of the two raises.
PyObject* do_init_py_local_file(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(init_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string name = arguments.text(0);
        std::string publisher = arguments.text(1);
        std::string version = arguments.text(2);
        std::string path = arguments.text(3);
        std::optional<std::string> license = arguments.optional_text(4);
        // Installed ahead of the operation, because a bridge set up later would miss whatever is
        // logged during it.
        install_python_log_bridge();
        // The operation takes `license` before `path`, the reverse of the Python order. The
        // strings are moved in, so nothing after this call may read them.
        auto created = operations::init_local_src_project(std::move(name), std::move(publisher), std::move(version),
                                                        std::move(license), std::move(path));
        if (!created) {
            // Has to come before the general raise: it picks out the size refusal and returns for
            // other errors, which the next line then maps by kind.
            raise_if_file_too_large(created.error());
            pyapi::raise(init_error_class(created.error()), platform::format_error_chain(created.error()));
        }
        return none();
    });
}

// Checks run in a fixed order: argument types, then the presence of a project path, then the
// compression name, and the build only after that. Each raise ends the call.
PyObject* do_build_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(build_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string output_path = arguments.text(0);
        std::optional<std::string> project_path = arguments.optional_text(1);
        std::optional<std::string> compression = arguments.optional_text(2);
        install_python_log_bridge();
        // Without a project path there is nothing to build yet; the index is always rebuilt and
        // path usages are only warned about.
        if (!project_path) pyapi::raise(PyExc_NotImplementedError, "TODO");
        // Parsed after the path check, so a call with no project path and an unknown compression
        // raises NotImplementedError, not ValueError. It still precedes the build, so a bad name
        // is refused before any archive work.
        const auto method = python_build_compression(compression);
        auto built = operations::build_kpar(project::LocalSrcProject::at(*project_path), output_path,
                                            {.compression = method, .allow_path_usage = true, .update_index = true},
                                            std::nullopt);
        if (!built) pyapi::raise(kpar_build_error_class(built.error()), platform::format_error_chain(built.error()));
        return none();
    });
}

// Reads the two project files at the given path and returns them as one model value. Nothing is
// searched for: the path is taken as the project directory itself.
PyObject* do_info_py_path(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(info_path_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string path = arguments.text(0);
        install_python_log_bridge();
        auto files = model::read_local_src_project(model::LocalSrcProject{std::move(path)}, config::project_write_roots);
        // Every read failure is a RuntimeError here, whatever its kind; `project_error_class` is
        // not consulted.
        if (!files) pyapi::raise(PyExc_RuntimeError, platform::format_error_chain(files.error()));
        // Binds by reference into `files`, which must therefore stay alive until the conversion
        // below has finished.
        auto& [info, meta] = *files;
        // A read can succeed with one or both records absent, so each is tested before it is
        // dereferenced. With info present and metadata absent, the message is built from (true,
        // false).
        if (!info || !meta)
            pyapi::raise(PyExc_RuntimeError, resolve::info_detail::missing_records_text(info.has_value(), meta.has_value()));
        return pyapi::value_or_raise(project_model_to_python(*info, *meta));
    });
}

// Converts both dicts to the model types and straight back, so a caller sees what the model keeps
// of them. It touches no project directory and installs no log bridge.
PyObject* do_model_roundtrip_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(roundtrip_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        // The conversions' own exceptions, unchanged: no argument note here.
        auto info = pyapi::value_or_raise(project_info_from_python(arguments.raw(0)));
        // Reached only when `info` converted, so if both dicts are bad the caller sees the
        // exception about `info`.
        auto meta = pyapi::value_or_raise(project_meta_from_python(arguments.raw(1)));
        return pyapi::value_or_raise(project_model_to_python(info, meta));
    });
}

} // namespace

// The definition is a function-local static because CPython keeps a pointer to it in the function
// object it creates; a temporary would leave that pointer dangling.
PyMethodDef& init_local_file_method() {
    static PyMethodDef method =
        fast_method("do_init_py_local_file", &do_init_py_local_file,
                    "do_init_py_local_file(name, publisher, version, path, license=None)\n--\n\n");
    return method;
}

// The `--` line and the blank line after it are CPython's marker for `__text_signature__`. The
// text before it has to start with the function's name, or `inspect.signature` finds no signature.
PyMethodDef& build_method() {
    static PyMethodDef method = fast_method("do_build_py", &do_build_py,
                                            "do_build_py(output_path, project_path, compression)\n--\n\n");
    return method;
}

PyMethodDef& info_path_method() {
    static PyMethodDef method =
        fast_method("do_info_py_path", &do_info_py_path, "do_info_py_path(path)\n--\n\n");
    return method;
}

// The name, leading underscore included, is repeated in the signature record, the method
// definition and the doc text; a rename has to touch all of them.
PyMethodDef& model_roundtrip_method() {
    static PyMethodDef method = fast_method("_do_model_roundtrip_py", &do_model_roundtrip_py,
                                            "_do_model_roundtrip_py(info, metadata)\n--\n\n");
    return method;
}

} // namespace bundra::py
