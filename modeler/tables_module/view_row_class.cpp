/*
 * Exposes the `ViewRow` record to Python as a read-only class. `view_row_into_py` moves a finished
 * record into a new Python object, and the property getters and the repr read it back from there,
 * building a fresh Python value on each access. The property table feeds the slots, the slots feed
 * the type spec, and the class made from that spec is reached through one cell, which both the
 * type accessor and the conversion use.
 */
#include "modeler/tables_module/view_row_class.hpp"

#include "modeler/tables_module/optional_text.hpp"
#include "modeler/tables_module/record_object.hpp"
#include "modeler/tables_module/view_type_class.hpp"
#include "platform/text/debug_quote.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/object_cell.hpp"

#include <fmt/format.h>

namespace quarve::tables_module {
namespace {

// The reference points into the Python object and is valid only while `self` is alive. The getters
// need no type check of their own, since Python's property descriptors check the object before
// calling them.
const ViewRow& row_of(PyObject* self) { return record_of<ViewRow>(self); }

PyObject* get_path(PyObject* self, void*) {
    return pyapi::guarded([&] { return pyapi::str(row_of(self).path).release(); });
}
PyObject* get_qualified_name(PyObject* self, void*) {
    return pyapi::guarded([&] { return optional_text_into_py(row_of(self).qualified_name).release(); });
}
PyObject* get_display_name(PyObject* self, void*) {
    return pyapi::guarded([&] { return optional_text_into_py(row_of(self).display_name).release(); });
}
PyObject* get_view_type(PyObject* self, void*) {
    return pyapi::guarded([&] { return view_type_into_py(row_of(self).view_type).release(); });
}
PyObject* get_planned_file_name(PyObject* self, void*) {
    return pyapi::guarded([&] { return optional_text_into_py(row_of(self).planned_file_name).release(); });
}
PyObject* get_contention_note(PyObject* self, void*) {
    return pyapi::guarded([&] { return optional_text_into_py(row_of(self).contention_note).release(); });
}
// Computed from `view_type` on each access rather than stored, so the two cannot disagree. It is
// true for `HierarchicalTable` alone; a plain table and both matrix kinds give False.
PyObject* get_hierarchical(PyObject* self, void*) {
    return pyapi::guarded([&] {
        return pyapi::Ref::checked(PyBool_FromLong(row_of(self).view_type == ViewType::HierarchicalTable)).release();
    });
}

// The wording lives in `view_row_repr_text`, which needs only the record, so the same text can be
// had without a Python object.
PyObject* view_row_repr(PyObject* self) {
    return pyapi::guarded([&] { return pyapi::str(view_row_repr_text(row_of(self))).release(); });
}

// The null second function in each entry means there is no setter, so assigning to a property
// raises AttributeError. The type keeps pointers into this array, which must therefore have static
// lifetime, and the all-null entry marks its end.
PyGetSetDef view_row_properties[] = {
    {"path", &get_path, nullptr,
     "The wire-level element path: present on every element, anonymous views included, and what the lookup by "
     "path compares against. It is this, not `qualified_name`, that keys the export calls.",
     nullptr},
    {"qualified_name", &get_qualified_name, nullptr, "The view's qualified name, or None when it has none.", nullptr},
    {"display_name", &get_display_name, nullptr, "The view's display name, or None when it has none.", nullptr},
    {"view_type", &get_view_type, nullptr, nullptr, nullptr},
    {"planned_file_name", &get_planned_file_name, nullptr,
     "The CSV file this view will export to, named after its qualified name, or None for a view that is not a "
     "grid view and exports nothing.\n\nPlanned, not written: what the file will be called if the view is "
     "exported at all. Every grid view has one, including one that turns out to render empty; "
     "`ExportOutcome.written_file_name` is the other half. Decided for the whole enumeration at once, because "
     "two qualified names can reduce to one file name, and then all but the first are numbered apart.",
     nullptr},
    {"contention_note", &get_contention_note, nullptr,
     "The line a front end prints about the group of views that reduced to one file name and had to be "
     "numbered apart, or None (the ordinary case) for a view with its name to itself.\n\nSet on one row per "
     "group, the one that kept the plain name, so a front end prints every note it finds and has nothing to "
     "assemble, sort or word. The modeller's command line prints the same characters from the same shared "
     "builder.",
     nullptr},
    {"hierarchical", &get_hierarchical, nullptr,
     "Whether the table export must take the hierarchical path for this view. Derived from `view_type`, so it "
     "is no longer a second thing the caller can get wrong.",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

constexpr const char* view_row_doc =
    "One enumerated view, as the session method `list_views` returns it.\n\n"
    "A class rather than a 4-tuple because `path` and `qualified_name` are both strings and, for a named "
    "top-level view, equal, so an export keyed by the wrong one passes on small hand-written models and fails "
    "on the first anonymous or nested view. `None` rather than an empty string says outright that a view has "
    "no qualified name, matching `display_name`.";

// The deallocator has to be instantiated for the same record type as the size in the spec below
// and the cast in `row_of`; a mismatch would destroy or read the wrong layout. The zero slot ends
// the list.
PyType_Slot view_row_slots[] = {
    {Py_tp_doc, const_cast<char*>(view_row_doc)},
    {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc_record_object<ViewRow>)},
    {Py_tp_repr, reinterpret_cast<void*>(&view_row_repr)},
    {Py_tp_getset, view_row_properties},
    {0, nullptr},
};

// Python code can neither call the class to make a row nor subclass it, as the base type flag is
// absent. Garbage collection support is not requested either: a row holds only strings and an
// enum, so it cannot be part of a reference cycle. A Python reference added to `ViewRow` would
// change that.
PyType_Spec view_row_spec = {
    "quarve._quarve_ext.ViewRow",
    static_cast<int>(sizeof(RecordObject<ViewRow>)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    view_row_slots,
};

pyapi::ObjectCell view_row_cell([] { return class_from_spec(view_row_spec); });

} // namespace

pyapi::PyResult<pyapi::Borrowed> view_row_type_object() { return view_row_cell.get(); }

// Takes the row by value and moves it into the object, so a caller that passes a const row, as the
// listing function does, keeps its own copy. Failure leaves as an exception rather than a result,
// so call this inside `guarded`.
pyapi::Ref view_row_into_py(ViewRow row) {
    pyapi::Borrowed cls = class_for_conversion(view_row_type_object(), "ViewRow");
    return pyapi::value_or_raise(new_record_object<ViewRow>(cls, std::move(row)));
}

std::string view_row_repr_text(const ViewRow& row) {
    // Names are shown as a user wrote them: a combining mark stays on its letter, and only what
    // does not print is escaped.
    constexpr auto marks = platform::text::CombiningMarks::Unchanged;
    auto option = [&](const std::optional<std::string>& text) { return platform::text::debug_option(text, marks); };
    // `contention_note` and `hierarchical` are left out: the second follows from `view_type`,
    // which is shown by its bare member name, without quotes. The path is quoted directly because
    // it is the one text that is always present; the others go through `option`, which also
    // handles a missing value.
    return fmt::format("ViewRow(path={}, qualified_name={}, display_name={}, view_type={}, planned_file_name={})",
                       platform::text::debug_quote(row.path, marks), option(row.qualified_name),
                       option(row.display_name), view_type_member_name(row.view_type),
                       option(row.planned_file_name));
}

} // namespace quarve::tables_module
