// Instance tests, casts, enumerations, sequence extraction and getters, chosen by name.
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/python_error.hpp"
#include "tests/support/bridge_probe/probe_functions.hpp"
#include "tests/support/bridge_probe/probe_values.hpp"

#include <string_view>

namespace bridge_probe {
namespace {

using namespace quarve::bridge;

// The common end of the owned, into and optional casts. The outcome is taken as an rvalue and
// moved on, so it must not be used again by the caller.
template <class T, class E>
PyObject* finish_cast(std::expected<T, E>&& outcome) {
    return finish(or_type_error(std::move(outcome)));
}

// The class is fixed at compile time while `form` is chosen at run time, so the table below holds
// one instantiation for each class. An unknown form raises ValueError.
template <ModelClass C>
PyObject* cast_in_form(std::string_view form, pyapi::Borrowed object) {
    if (form == "owned") return finish_cast(quarve::bridge::cast<C>(object));
    if (form == "ref") {
        auto view = cast_ref<C>(object);
        // Raising leaves the function, so `view` is known to hold a value on the next line.
        if (!view) std::move(view.error()).to_python_error().raise();
        // The view only borrows the object; a new reference is taken and released because the
        // Python caller will own what is returned.
        return view->object().new_ref().release();
    }
    // `cast_into` consumes the reference it gets, so it is given a new one and the caller's stays
    // untouched.
    if (form == "into") return finish_cast(cast_into<C>(object.new_ref()));
    if (form == "optional") return finish_cast(cast_optional<C>(object));
    pyapi::raise(PyExc_ValueError, "unknown cast form");
}

// Joins a class name to the instantiations made for that class, so that a string from Python can
// select a C++ type.
struct ClassEntry {
    std::string_view name;
    bool (*is_instance)(pyapi::Borrowed);
    PyObject* (*cast)(std::string_view, pyapi::Borrowed);
    pyapi::Ref (*type_object)();
};

// The list macro supplies four columns, but a row needs just `Class`, whose spelling is also the
// lookup name.
#define PROBE_CLASS_ENTRY(module, Class, snake, Base)                                                                  \
    ClassEntry{#Class, &quarve::bridge::is_instance<classes::Class>, &cast_in_form<classes::Class>,                    \
               &quarve::bridge::type_object<classes::Class>},
// A class added to `QUARVE_BRIDGE_CLASSES` gets its row here without further edits.
constexpr ClassEntry class_entries[] = {QUARVE_BRIDGE_CLASSES(PROBE_CLASS_ENTRY)};
#undef PROBE_CLASS_ENTRY

// Looks `name` up in a table of entries that have a `name` field.
template <class Entry, std::size_t N>
const Entry& find_entry(const Entry (&entries)[N], std::string_view name) {
    // The first exact match wins. The result refers into the table itself, which must therefore
    // outlive its use; the tables here have static storage.
    for (const Entry& entry : entries)
        if (entry.name == name) return entry;
    // A miss raises instead of giving an empty result, so callers use the entry unchecked.
    pyapi::raise(PyExc_LookupError, "no bridge operation named " + std::string(name));
}

struct EnumEntry {
    std::string_view name;
    // Refers to the static description and does not copy it.
    const EnumDescription& description;
};
#define PROBE_ENUM_ENTRY(Enum, snake, module, MEMBERS) EnumEntry{#Enum, MirroredEnum<Enum>::description},
const EnumEntry enum_entries[] = {QUARVE_BRIDGE_ENUMS(PROBE_ENUM_ENTRY)};
#undef PROBE_ENUM_ENTRY

// Shared by the sequence and getter tables: one borrowed object in, one pointer for Python out.
struct FunctionEntry {
    std::string_view name;
    PyObject* (*run)(pyapi::Borrowed);
};

#define PROBE_SEQUENCE_ENTRY(operation)                                                                                \
    FunctionEntry{#operation, [](pyapi::Borrowed o) { return finish(operation(o)); }},
const FunctionEntry sequence_entries[] = {
    PROBE_SEQUENCE_ENTRY(list_diagnostic_vec) PROBE_SEQUENCE_ENTRY(list_type_vec) PROBE_SEQUENCE_ENTRY(list_element_vec)
        PROBE_SEQUENCE_ENTRY(list_object_vec) PROBE_SEQUENCE_ENTRY(view_usage_vec_from_sequence)
            PROBE_SEQUENCE_ENTRY(metadata_definition_vec_from_sequence) PROBE_SEQUENCE_ENTRY(element_vec_from_sequence)
                PROBE_SEQUENCE_ENTRY(diagnostic_message_vec_from_sequence)};
#undef PROBE_SEQUENCE_ENTRY

// The receiver is cast to the getter's class first, as the tables code holds wrappers only.
#define PROBE_GETTER_ENTRY(getter, Class, attribute, Kind)                                                             \
    FunctionEntry{#getter, [](pyapi::Borrowed o) {                                                                     \
                      auto receiver = cast_ref<classes::Class>(o);                                                     \
                      if (!receiver) std::move(receiver.error()).to_python_error().raise();                            \
                      return finish(getter(*receiver));                                                                \
                  }},
// Getters are found by function name, not by the Python attribute they read.
const FunctionEntry getter_entries[] = {QUARVE_BRIDGE_PROPERTIES(PROBE_GETTER_ENTRY)};
#undef PROBE_GETTER_ENTRY

} // namespace

PyObject* is_instance(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        const char* name = nullptr;
        PyObject* object = nullptr;
        // On failure `PyArg_ParseTuple` has already set the Python error, so returning null is
        // enough. The pointers it fills in are borrowed from `args`.
        if (!PyArg_ParseTuple(args, "sO", &name, &object)) return nullptr;
        return to_py(find_entry(class_entries, name).is_instance(pyapi::Borrowed(object))).release();
    });
}

PyObject* cast(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        const char* name = nullptr;
        const char* form = nullptr;
        PyObject* object = nullptr;
        if (!PyArg_ParseTuple(args, "ssO", &name, &form, &object)) return nullptr;
        // The class is looked up before the form is examined, so when both are unknown the
        // LookupError is the one raised.
        return find_entry(class_entries, name).cast(form, pyapi::Borrowed(object));
    });
}

PyObject* type_object(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        const char* name = nullptr;
        if (!PyArg_ParseTuple(args, "s", &name)) return nullptr;
        return find_entry(class_entries, name).type_object().release();
    });
}

// Only "ref" selects the borrowed path; any other form takes the owning one, unlike `cast`, which
// refuses unknown forms.
PyObject* upcast_to_element(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        const char* form = nullptr;
        PyObject* object = nullptr;
        if (!PyArg_ParseTuple(args, "sO", &form, &object)) return nullptr;
        if (std::string_view(form) == "ref") {
            FeatureRef feature = pyapi::value_or_raise(or_type_error(cast_feature_ref(pyapi::Borrowed(object))));
            // The upcast view owns nothing, so the result needs a reference of its own.
            return upcast_element_ref(feature).object().new_ref().release();
        }
        // The owning path moves one wrapper through both steps, and `release` finally hands its
        // reference to Python.
        Feature feature = pyapi::value_or_raise(or_type_error(cast_into_feature(pyapi::Ref::borrow(object))));
        return std::move(upcast_into_element(std::move(feature))).into_object().release();
    });
}

PyObject* enum_to_py(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        const char* name = nullptr;
        Py_ssize_t index = 0;
        if (!PyArg_ParseTuple(args, "sn", &name, &index)) return nullptr;
        // The "n" format fills a signed index; the cast turns -1 into the largest `std::size_t`.
        return finish(enum_member_to_py(find_entry(enum_entries, name).description, static_cast<std::size_t>(index)));
    });
}

// Runs opposite to `enum_to_py`: a Python object goes in and an index comes out.
PyObject* enum_from_py(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        const char* name = nullptr;
        PyObject* object = nullptr;
        if (!PyArg_ParseTuple(args, "sO", &name, &object)) return nullptr;
        auto index = enum_member_from_py(find_entry(enum_entries, name).description, pyapi::Borrowed(object));
        if (!index) std::move(index.error()).raise();
        return to_py(static_cast<std::int64_t>(*index)).release();
    });
}

PyObject* extract(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        const char* name = nullptr;
        PyObject* object = nullptr;
        if (!PyArg_ParseTuple(args, "sO", &name, &object)) return nullptr;
        // Lookup comes first, so an unknown operation raises whatever the object is.
        return find_entry(sequence_entries, name).run(pyapi::Borrowed(object));
    });
}

PyObject* get(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        const char* name = nullptr;
        PyObject* object = nullptr;
        if (!PyArg_ParseTuple(args, "sO", &name, &object)) return nullptr;
        // The chosen row casts the object to the getter's class itself, so a receiver of the wrong
        // class is refused there.
        return find_entry(getter_entries, name).run(pyapi::Borrowed(object));
    });
}

} // namespace bridge_probe
