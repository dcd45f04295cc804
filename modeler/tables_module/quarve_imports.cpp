/*
 * Reaches the modelling package's Python classes by name at run time. Failures of the import, the
 * attribute lookup or the call come back as values holding the Python error, not as C++
 * exceptions.
 */
#include "modeler/tables_module/quarve_imports.hpp"

#include "pyapi/value_extract.hpp"

#include <string>

namespace quarve::tables_module {

pyapi::PyResult<pyapi::Ref> import_quarve_attribute(const char* module, const char* attribute) {
    std::string module_name = std::string("_quarve.") + module;
    pyapi::Ref imported = pyapi::Ref::steal(PyImport_ImportModule(module_name.c_str()));
    if (!imported) return pyapi::fetch_error();
    pyapi::Ref value = pyapi::Ref::steal(PyObject_GetAttrString(imported.get(), attribute));
    if (!value) return pyapi::fetch_error();
    return value;
}

pyapi::PyResult<pyapi::Ref> new_qualified_name(const std::vector<std::string>& segments) {
    pyapi::PyResult<pyapi::Ref> cls = import_quarve_attribute("core", "QualifiedName");
    if (!cls) return cls;
    pyapi::PyResult<pyapi::Ref> list = pyapi::text_list_to_python(segments);
    if (!list) return list;
    // The segments go in as a single list argument, so `a::b` within one segment stays one
    // segment.
    pyapi::Ref made = pyapi::Ref::steal(PyObject_CallFunctionObjArgs(cls->get(), list->get(), nullptr));
    if (!made) return pyapi::fetch_error();
    return made;
}

} // namespace quarve::tables_module
