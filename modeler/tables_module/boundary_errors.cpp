/*
 * Turns failures of file writes and of CSV name lengths into Python exceptions, carried as
 * PythonError values that the caller raises. An IoError takes one of two routes: without an error
 * number exception_class_of picks the class, with one the OSError constructor picks it and is also
 * given the file's name. Everything that makes Python objects here needs the interpreter lock.
 */
#include "modeler/tables_module/boundary_errors.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace quarve::tables_module {
namespace {

// Serves errors without an error number only. The classes are borrowed references to the
// interpreter's own objects, so a caller must not release them. A kind with no closer class falls
// back to plain OSError.
PyObject* exception_class_of(platform::ErrorKind kind) {
    using platform::ErrorKind;
    switch (kind) {
    case ErrorKind::NotFound: return PyExc_FileNotFoundError;
    case ErrorKind::PermissionDenied: return PyExc_PermissionError;
    case ErrorKind::ConnectionRefused: return PyExc_ConnectionRefusedError;
    case ErrorKind::ConnectionReset: return PyExc_ConnectionResetError;
    case ErrorKind::ConnectionAborted: return PyExc_ConnectionAbortedError;
    case ErrorKind::BrokenPipe: return PyExc_BrokenPipeError;
    case ErrorKind::AlreadyExists: return PyExc_FileExistsError;
    case ErrorKind::WouldBlock: return PyExc_BlockingIOError;
    case ErrorKind::NotADirectory: return PyExc_NotADirectoryError;
    case ErrorKind::IsADirectory: return PyExc_IsADirectoryError;
    case ErrorKind::TimedOut: return PyExc_TimeoutError;
    case ErrorKind::Interrupted: return PyExc_InterruptedError;
    case ErrorKind::OutOfMemory: return PyExc_MemoryError;
    default: return PyExc_OSError;
    }
}

// The description without the " (os error N)" that the error's own text ends with.
std::string description_without_code(const platform::IoError& error, int code) {
    std::string text = error.to_string();
    std::string suffix = fmt::format(" (os error {})", code);
    // For code 2, "No such file or directory (os error 2)" loses its last 13 characters and keeps
    // 25. The size test must come first, since a text shorter than the suffix would make the
    // subtraction wrap. A text with another ending stays whole.
    if (text.size() >= suffix.size() && std::string_view(text).substr(text.size() - suffix.size()) == suffix)
        text.resize(text.size() - suffix.size());
    return text;
}

} // namespace

pyapi::PyResult<void> check_csv_file_name_length(std::uint64_t characters) {
    // Both bounds pass: 16 and 255 are accepted, 15 and 256 are refused.
    if (characters >= min_csv_file_name_length && characters <= max_csv_file_name_length) return {};
    return std::unexpected(pyapi::PythonError::make(
        PyExc_ValueError, fmt::format("a CSV file name length must be between {} and {} characters, not {}",
                                      min_csv_file_name_length, max_csv_file_name_length, characters)));
}

pyapi::PyResult<pyapi::Ref> path_text_into_py(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    // On POSIX, bytes that do not decode become surrogate escapes, so Python can turn the string
    // back into the same bytes.
    pyapi::Ref text =
        pyapi::Ref::steal(PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
    if (!text) return pyapi::fetch_error();
    return text;
}

pyapi::PythonError io_error_into_pyerr(const platform::IoError& error, const std::filesystem::path& path) {
    std::optional<int> code = error.raw_os_error();
    if (!code) return pyapi::PythonError::make(exception_class_of(error.kind()), error.to_string());
    pyapi::PyResult<pyapi::Ref> file_name = path_text_into_py(path);
    // If the path cannot be converted, that failure is returned in place of the write error.
    if (!file_name) return std::move(file_name.error());
    std::string description = description_without_code(error, *code);
    // Code 2 makes this call return a FileNotFoundError, although OSError is what is called. The
    // last argument is the Windows error number, which other systems ignore.
    pyapi::Ref exception = pyapi::Ref::steal(PyObject_CallFunction(PyExc_OSError, "isOi", *code, description.c_str(),
                                                                   file_name->get(), *code));
    if (!exception) return pyapi::PythonError::fetch();
    // Raising and fetching at once puts this very instance, with its errno and filename, into the
    // PythonError. The setter takes over the reference, hence release().
    PyErr_SetRaisedException(exception.release());
    return pyapi::PythonError::fetch();
}

} // namespace quarve::tables_module
