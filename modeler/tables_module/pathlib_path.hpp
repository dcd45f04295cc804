#pragma once

#include "pyapi/python_error.hpp"

#include <filesystem>

namespace quarve::tables_module {

// A new `pathlib.Path` of the path (the class looked up once per process).
pyapi::PyResult<pyapi::Ref> to_pathlib_path(const std::filesystem::path& path);

} // namespace quarve::tables_module
