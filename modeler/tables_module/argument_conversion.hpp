#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "pyapi/python_error.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace quarve::tables_module {

// Conversions of the module functions' arguments. Each gives the value, or the conversion's own
// exception; `converted` adds the note naming the argument and raises it.

pyapi::PyResult<bridge::ModelRef> extract_model(PyObject* object);
// A `str`, or an `os.PathLike` whose path is a `str`; a NUL is refused (ValueError).
pyapi::PyResult<std::filesystem::path> extract_path(PyObject* object);
// Anything the path protocol takes, `bytes` included; a NUL is refused (ValueError).
pyapi::PyResult<std::filesystem::path> extract_any_path(PyObject* object);
// Any sequence of `QualifiedName` objects except a `str`.
pyapi::PyResult<std::vector<pyapi::Ref>> extract_qualified_names(PyObject* object);
// A `bool`, or NumPy's boolean scalar by its truth value; an `int` is refused.
pyapi::PyResult<bool> extract_flag(PyObject* object);
// A non-negative integer (or integer index) that fits 64 bits; a negative one is OverflowError.
pyapi::PyResult<std::uint64_t> extract_count(PyObject* object);

// Parses positional-or-keyword arguments by the function's description; the interpreter's own
// TypeError for a missing, unknown, repeated or surplus argument is raised.
void parse_arguments(PyObject* args, PyObject* kwargs, const char* format, const char* const* keywords, ...);

[[noreturn]] void raise_with_argument_note(const char* name, pyapi::PythonError error);

// The value, or the exception with the note "while processing '{name}'" raised.
template <class T>
T converted(const char* name, pyapi::PyResult<T>&& result) {
    if (!result) raise_with_argument_note(name, std::move(result.error()));
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

} // namespace quarve::tables_module
