#pragma once

#include "modeler/tables/tables_result.hpp"
#include "modeler/tables/tables_error.hpp"
#include "platform/error/io_error.hpp"
#include "pyapi/python_error.hpp"

#include <cstdint>
#include <filesystem>

namespace quarve::tables_module {

// The bounds of a CSV file name's length in characters, both inclusive.
inline constexpr std::uint64_t min_csv_file_name_length = 16;
inline constexpr std::uint64_t max_csv_file_name_length = 255;

// Nothing for a length within the bounds; otherwise the ValueError "a CSV file name length must
// be between 16 and 255 characters, not {n}".
pyapi::PyResult<void> check_csv_file_name_length(std::uint64_t characters);

// The OSError subclass of a failed file write, naming the file. An error with an error number
// is raised as `OSError(errno, description, path, errno)`, so the interpreter picks the subclass
// and fills `errno`, `strerror` and `filename`; any other is raised by its kind with its whole
// description.
pyapi::PythonError io_error_into_pyerr(const platform::IoError& error, const std::filesystem::path& path);

// A path as a `str`: its UTF-8 text, or the file-system decoding of its bytes.
pyapi::PyResult<pyapi::Ref> path_text_into_py(const std::filesystem::path& path);

// A result at the Python boundary: the value, or its failure raised as the caller's exception.
template <class T>
T value_or_raise_tables(tables::TablesResult<T>&& result) {
    if (!result) tables_error_into_pyerr(std::move(result.error())).raise();
    return std::move(*result);
}

inline void raise_if_failed(pyapi::PyResult<void>&& result) {
    if (!result) std::move(result.error()).raise();
}

} // namespace quarve::tables_module
