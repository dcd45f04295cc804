/*
 * Converts a C++ path to a Python one by decoding its bytes to a string and calling the class with
 * it.
 */
#include "modeler/tables_module/pathlib_path.hpp"

#include "modeler/tables_module/boundary_errors.hpp"
#include "pyapi/class_cell.hpp"

namespace quarve::tables_module {
namespace {

pyapi::ClassCell pathlib_path_class("pathlib", "Path");

} // namespace

pyapi::PyResult<pyapi::Ref> to_pathlib_path(const std::filesystem::path& path) {
    pyapi::PyResult<pyapi::Borrowed> cls = pathlib_path_class.get();
    if (!cls) return std::unexpected(std::move(cls.error()));
    pyapi::PyResult<pyapi::Ref> text = path_text_into_py(path);
    if (!text) return text;
    // The trailing null ends the argument list of this variadic call; without it the call would
    // read past the arguments.
    pyapi::Ref made = pyapi::Ref::steal(PyObject_CallFunctionObjArgs(cls->get(), text->get(), nullptr));
    if (!made) return pyapi::fetch_error();
    return made;
}

} // namespace quarve::tables_module
