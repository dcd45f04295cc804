/*
 * Implements the accessors that need a method call or an attribute write, which the property
 * catalogue cannot express.
 */
#include "modeler/bridge/property_getters.hpp"

namespace quarve::bridge {

pyapi::PyResult<pyapi::Ref> call_str_method(pyapi::Borrowed object) { return py_call_method0(object, "__str__"); }

pyapi::PyResult<std::string> object_str(pyapi::Borrowed object) {
    auto text = call_str_method(object);
    if (!text) return std::unexpected(std::move(text.error()));
    return to_text(*text);
}

pyapi::PyResult<void> feature_set_is_end(FeatureRef feature) {
    // A nonzero return means that Python has set an exception, which is fetched for the caller.
    if (PyObject_SetAttrString(feature.object().get(), "is_end", Py_True) != 0) return pyapi::fetch_error();
    return {};
}

} // namespace quarve::bridge
