#pragma once

#include "platform/error/error.hpp"
#include "pyapi/python_error.hpp"

#include <array>
#include <string>

namespace bundra::py {

// The eight exception classes that the owning Python package hands over, in the order of the
// keyword parameters of `_register_errors`.
enum class ErrorKind { Project, Env, Resolution, NotFound, Auth, IndexProtocol, Solve, Sync };
inline constexpr std::array<const char*, 8> error_kind_keywords = {
    "project", "env", "resolution", "not_found", "auth", "index_protocol", "solve", "sync",
};

// Stores the classes unless some were stored before (the first registration wins for the life of
// the interpreter; a later one only logs). Takes the eight references over. Needs the interpreter
// lock.
void store_registered_exception_classes(std::array<pyapi::Ref, 8> classes);

// An instance of the registered class of `kind` built with `message` and, when `keywords` is a
// dict, its items as keyword arguments; a RuntimeError with a note when nothing is registered.
// Needs the interpreter lock. The result, like every raiser's, must be raised or dropped with the
// lock held.
pyapi::PythonError raise_registered(ErrorKind kind, const std::string& message, PyObject* keywords = nullptr);
pyapi::PythonError raise_unregistered_error(const std::string& message);

// These expect the interpreter lock held by the caller.
pyapi::PythonError raise_project_error(const std::string& message, PyObject* keywords = nullptr);
pyapi::PythonError raise_env_error(const std::string& message, PyObject* keywords = nullptr);
pyapi::PythonError raise_solve_error(const std::string& message, PyObject* keywords = nullptr);

// These take the interpreter lock themselves: they are reached from work that released it.
pyapi::PythonError raise_resolution_error(const std::string& message);
pyapi::PythonError raise_auth_error(const std::string& message);
pyapi::PythonError raise_index_protocol_error(const std::string& message);
pyapi::PythonError raise_not_found_error(const std::string& message);
pyapi::PythonError raise_project_error_with_lock(const std::string& message);
// An exception of a built-in class, made with the lock taken for the moment.
pyapi::PythonError builtin_error_with_lock(PyObject* type, const std::string& message);

// An environment-metadata read failure, raised as `env` with its chain text. Takes the lock.
pyapi::PythonError env_error_to_python(const platform::Error& error);

// A RuntimeError with the error's chain text; the registered classes are not consulted.
pyapi::PythonError runtime_error_from_chain(const platform::Error& error);

// The Python function `_register_errors` (keyword-only, all eight required).
extern PyMethodDef register_errors_method;

} // namespace bundra::py
