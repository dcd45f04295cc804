// `do_include_py` and `do_exclude_py`: one source file's entries in a local project's
// `.meta.json`. Failures are RuntimeError with the command's error chain, registered classes or not.
#include "bindings/failure_raising.hpp"
#include "bindings/project_functions.hpp"
#include "bindings/python_function.hpp"
#include "bindings/python_log_bridge.hpp"
#include "bindings/registered_errors.hpp"
#include "core/operations/usage/exclude_sources.hpp"
#include "core/operations/usage/include_sources.hpp"
#include "core/symbols/source_format.hpp"
#include "pyapi/python_error.hpp"

#include <fmt/format.h>

namespace bundra::py {
namespace {

// Edits a local project's entry for one source file by way of the core include and exclude
// operations. Both entry points read their arguments by position, install the log bridge, wrap the
// single path in an array for an operation that takes several, and return None unless something
// raised. The positions are those of the parameter arrays, so a change of order there must be made
// in the lambdas too, and the count in each signature must match its array.
constexpr const char* include_parameters[] = {"path", "src_path", "compute_checksum", "index_symbols", "force_format"};
constexpr const char* exclude_parameters[] = {"path", "src_path"};
const pyapi::Signature include_signature{"do_include_py", include_parameters, 5};
const pyapi::Signature exclude_signature{"do_exclude_py", exclude_parameters, 2};

constexpr const char* src_path_doc = "`src_path` must be relative to and under the project root\nand use Unix "
                                     "separators. No normalization will be performed";

// No text forces no format; a text that names no known format raises TypeError.
std::optional<symbols::SourceFormat> forced_format(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    // The same words, any ASCII letter case, as a file extension names them.
    if (auto format = symbols::source_format_from_extension(*text)) return format;
    pyapi::raise(PyExc_TypeError, fmt::format("invalid language identifier: {}", *text));
}

PyObject* do_include_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(include_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string path = arguments.text(0);
        std::string src_path = arguments.text(1);
        bool compute_checksum = arguments.flag(2);
        bool index_symbols = arguments.flag(3);
        std::optional<std::string> force_format = arguments.optional_text(4);
        install_python_log_bridge();
        // Converted before the operation starts, so an unknown identifier leaves the project's
        // metadata as it was.
        std::optional<symbols::SourceFormat> format = forced_format(force_format);
        const std::string paths[] = {std::move(src_path)};
        // The operation's own value is dropped: Python sees None for success and the exception for
        // failure.
        value_or_runtime_error(operations::include_sources(project::LocalSrcProject::at(std::move(path)), paths,
                                                             compute_checksum, index_symbols, format));
        return none();
    });
}

PyObject* do_exclude_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(exclude_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        std::string path = arguments.text(0);
        std::string src_path = arguments.text(1);
        install_python_log_bridge();
        // `src_path` is moved from after this line; `paths[0]` holds the text.
        const std::string paths[] = {std::move(src_path)};
        value_or_runtime_error(operations::exclude_sources(project::LocalSrcProject::at(std::move(path)), paths));
        return none();
    });
}

} // namespace

PyMethodDef& include_method() {
    // Static like the record itself, and declared ahead of it: the record is built from the bare
    // `c_str()` pointer, and CPython reads the docstring through that pointer long after this call
    // has returned.
    static const std::string doc =
        std::string("do_include_py(path, src_path, compute_checksum, index_symbols, force_format)\n--\n\n") +
        src_path_doc;
    static PyMethodDef method = fast_method("do_include_py", &do_include_py, doc.c_str());
    return method;
}

PyMethodDef& exclude_method() {
    // Must outlive the call for the same reason as the text in `include_method`.
    static const std::string doc = std::string("do_exclude_py(path, src_path)\n--\n\n") + src_path_doc;
    static PyMethodDef method = fast_method("do_exclude_py", &do_exclude_py, doc.c_str());
    return method;
}

} // namespace bundra::py
