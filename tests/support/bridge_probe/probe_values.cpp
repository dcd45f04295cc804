/*
 * Turns single native values into Python objects; the header's templates for optionals, pairs and
 * vectors call these for their items.
 */
#include "tests/support/bridge_probe/probe_values.hpp"

namespace bridge_probe {

pyapi::Ref to_py(const std::string& text) { return pyapi::str(text); }

pyapi::Ref to_py(bool value) { return pyapi::Ref::checked(PyBool_FromLong(value ? 1 : 0)); }

pyapi::Ref to_py(std::int64_t value) { return pyapi::Ref::checked(PyLong_FromLongLong(value)); }

pyapi::Ref to_py(double value) { return pyapi::Ref::checked(PyFloat_FromDouble(value)); }

// The length is passed explicitly, so zero bytes inside the id are kept.
pyapi::Ref to_py(const quarve::bridge::ElementId& id) {
    return pyapi::Ref::checked(
        PyBytes_FromStringAndSize(reinterpret_cast<const char*>(id.bytes.data()), id.bytes.size()));
}

pyapi::Ref to_py(const pyapi::Ref& object) { return object.clone(); }

} // namespace bridge_probe
