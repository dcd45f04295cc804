/*
 * Builds the Python class `ViewType` with its member objects, and converts a `ViewType` value to
 * its member, name and wire text. The enum value is the index that ties this together: it picks
 * the row in `members` and the object in `member_objects`. The class maker runs through
 * `view_type_cell` and fills `member_objects`, so the cell has to be asked for the class before a
 * member is handed out. Members compare equal to each other and to integers by value.
 */
#include "modeler/tables_module/view_type_class.hpp"

#include "modeler/tables_module/record_object.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/object_cell.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace quarve::tables_module {
namespace {

using tables::ViewType;

struct MemberName {
    ViewType kind;
    const char* name;
    const char* wire;
};

// The rows must stand in the order of the enum values, because `member_name` indexes by value and
// does not look at `kind`: value 1 has to find the `Matrix` row.
constexpr std::array<MemberName, 5> members{{
    {ViewType::Table, "Table", "table"},
    {ViewType::Matrix, "Matrix", "matrix"},
    {ViewType::EditableMatrix, "EditableMatrix", "editableMatrix"},
    {ViewType::HierarchicalTable, "HierarchicalTable", "hierarchicalTable"},
    {ViewType::General, "General", "general"},
}};

const MemberName& member_name(ViewType kind) { return members[static_cast<std::size_t>(kind)]; }

// Filled by the class maker before the class is published; kept for the life of the process.
std::array<PyObject*, members.size()> member_objects{};

ViewType kind_of(PyObject* self) { return record_of<ViewType>(self); }

PyObject* view_type_repr(PyObject* self) {
    return pyapi::guarded([&] { return pyapi::str(std::string("ViewType.") + view_type_member_name(kind_of(self))).release(); });
}

PyObject* view_type_int(PyObject* self) {
    return pyapi::guarded([&] { return pyapi::Ref::checked(PyLong_FromLong(static_cast<long>(kind_of(self)))).release(); });
}

// The integer a comparison partner stands for: another member's value, or the partner's index
// conversion when it fits 64 bits.
std::optional<std::int64_t> comparable_integer(PyObject* self, PyObject* other) {
    if (Py_TYPE(other) == Py_TYPE(self)) return static_cast<std::int64_t>(kind_of(other));
    // `bool` is an `int` subclass in Python, so `True` passes here and compares as 1.
    if (!PyLong_Check(other) && !PyIndex_Check(other)) return std::nullopt;
    pyapi::Ref index = pyapi::Ref::steal(PyNumber_Index(other));
    if (!index) {
        PyErr_Clear();
        return std::nullopt;
    }
    long long value = PyLong_AsLongLong(index.get());
    // -1 is both a valid result and the error mark; the pending exception tells them apart. A
    // partner such as 2**63 overflows, and the cleared error turns into "no integer" instead of an
    // exception.
    if (value == -1 && PyErr_Occurred() != nullptr) {
        PyErr_Clear();
        return std::nullopt;
    }
    return value;
}

PyObject* view_type_richcompare(PyObject* self, PyObject* other, int op) {
    return pyapi::guarded([&]() -> PyObject* {
        // Ordering is declined, so `<` between two members ends in Python's TypeError.
        if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
        std::optional<std::int64_t> value = comparable_integer(self, other);
        if (!value) Py_RETURN_NOTIMPLEMENTED;
        bool equal = *value == static_cast<std::int64_t>(kind_of(self));
        // One test serves both operators: for `!=` with different values, `equal` is false and `op
        // == Py_EQ` is false, so they match and the answer is True.
        return pyapi::Ref::borrow((equal == (op == Py_EQ)) ? Py_True : Py_False).release();
    });
}

PyObject* view_type_wire_name_getter(PyObject* self, void*) {
    return pyapi::guarded([&] { return pyapi::str(member_name(kind_of(self)).wire).release(); });
}

PyGetSetDef view_type_properties[] = {
    {"wire_name", &view_type_wire_name_getter, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

constexpr const char* view_type_doc =
    "quarve._quarve_ext.ViewType: the five kinds a view can be, as an enumeration instead of five bare "
    "strings the caller would have to spell correctly.\n\n"
    "`wire_name` keeps the camelCase spelling of the wire enumeration, so the Python side and the language "
    "server speak one vocabulary wherever a value is serialised. Comparisons use the members.";

// With `PyObject_HashNotImplemented` in the hash slot, a member cannot be a dictionary key or a
// set element.
PyType_Slot view_type_slots[] = {
    {Py_tp_doc, const_cast<char*>(view_type_doc)},
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc_record_object<ViewType>)},
    {Py_tp_repr, reinterpret_cast<void*>(&view_type_repr)},
    {Py_nb_int, reinterpret_cast<void*>(&view_type_int)},
    {Py_tp_richcompare, reinterpret_cast<void*>(&view_type_richcompare)},
    {Py_tp_hash, reinterpret_cast<void*>(&PyObject_HashNotImplemented)},
    {Py_tp_getset, view_type_properties},
    {0, nullptr},
};

// Without the base type flag Python code cannot subclass this, so the exact type test in
// `comparable_integer` is enough to recognise a member.
PyType_Spec view_type_spec = {
    "quarve._quarve_ext.ViewType",
    static_cast<int>(sizeof(RecordObject<ViewType>)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    view_type_slots,
};

pyapi::PyResult<pyapi::Ref> make_view_type_class() {
    pyapi::PyResult<pyapi::Ref> class_made = class_from_spec(view_type_spec);
    if (!class_made) return class_made;
    pyapi::Ref cls = std::move(*class_made);
    // The references stay in `made` until every member exists, so a failure halfway releases them
    // and leaves `member_objects` untouched.
    std::array<pyapi::Ref, members.size()> made;
    for (const MemberName& member : members) {
        pyapi::PyResult<pyapi::Ref> object = new_record_object<ViewType>(cls, member.kind);
        if (!object) return std::unexpected(std::move(object.error()));
        if (PyObject_SetAttrString(cls.get(), member.name, object->get()) != 0) return pyapi::fetch_error();
        made[static_cast<std::size_t>(member.kind)] = std::move(*object);
    }
    for (std::size_t i = 0; i < made.size(); ++i)
        member_objects[i] = made[i].release();
    return cls;
}

pyapi::ObjectCell view_type_cell(&make_view_type_class);

} // namespace

pyapi::PyResult<pyapi::Borrowed> view_type_type_object() { return view_type_cell.get(); }

pyapi::Ref view_type_into_py(ViewType kind) {
    // Asking for the class first runs its maker if that has not happened yet; until the maker has
    // filled `member_objects`, the entries are null.
    class_for_conversion(view_type_type_object(), "ViewType");
    return pyapi::Ref::borrow(member_objects[static_cast<std::size_t>(kind)]);
}

const char* view_type_wire_name(ViewType kind) { return member_name(kind).wire; }

const char* view_type_member_name(ViewType kind) { return member_name(kind).name; }

} // namespace quarve::tables_module
