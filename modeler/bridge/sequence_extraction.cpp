/*
 * Supplies the untyped steps behind the extraction templates: checking and opening a sequence,
 * stepping its iterator, and copying an iterable into a list. Python failures come back as error
 * results.
 */
#include "modeler/bridge/sequence_extraction.hpp"

#include "modeler/bridge/method_calls.hpp"
#include "platform/error/internal_error.hpp"

#include <algorithm>

namespace quarve::bridge {
namespace {

// A length is only a hint; an absurd one must not turn into an absurd allocation.
constexpr std::size_t max_reserved_items = 1 << 16;

pyapi::ClassCell& abstract_sequence_class() {
    static pyapi::ClassCell cell("collections.abc", "Sequence");
    return cell;
}

std::size_t length_hint(pyapi::Borrowed sequence) {
    Py_ssize_t length = PyObject_Length(sequence.get());
    // An object whose length cannot be read is still iterated, just without a reservation.
    if (length < 0) {
        PyErr_Clear();
        return 0;
    }
    // A length of 1000000 gives a hint of 65536; the vector grows past that as items arrive.
    return std::min(static_cast<std::size_t>(length), max_reserved_items);
}

} // namespace

pyapi::PyResult<SequenceItems> iterate_sequence(pyapi::Borrowed sequence) {
    // This must come before the sequence check, which a `str` would pass and then be split into
    // characters.
    if (PyUnicode_Check(sequence.get())) {
        return std::unexpected(pyapi::PythonError::make(
            PyExc_TypeError, "Can't extract `str` to `Vec`: a str is not a sequence of items"));
    }
    if (!PySequence_Check(sequence.get())) {
        auto cls = abstract_sequence_class().get();
        if (!cls) throw platform::InternalError("collections.abc.Sequence cannot be imported");
        return std::unexpected(CastError(sequence, cls->new_ref()).to_python_error());
    }
    std::size_t hint = length_hint(sequence);
    pyapi::Ref iterator = pyapi::Ref::steal(PyObject_GetIter(sequence.get()));
    if (!iterator) return pyapi::fetch_error();
    return SequenceItems{std::move(iterator), hint};
}

pyapi::PyResult<std::optional<pyapi::Ref>> next_item(const pyapi::Ref& iterator) {
    pyapi::Ref item = pyapi::Ref::steal(PyIter_Next(iterator.get()));
    if (item) return std::optional<pyapi::Ref>(std::move(item));
    // `PyIter_Next` returns null both at the end and on failure; only the error indicator tells
    // them apart.
    if (PyErr_Occurred() != nullptr) return pyapi::fetch_error();
    return std::optional<pyapi::Ref>();
}

pyapi::PyResult<pyapi::Ref> builtin_list(pyapi::Borrowed iterable) {
    auto builtins = import_module("builtins");
    if (!builtins) return builtins;
    auto list = py_call_method1(*builtins, "list", iterable.new_ref());
    if (!list) return list;
    // `list` is looked up by name at each call, so what it returns is checked.
    if (!PyList_Check(list->get())) {
        return std::unexpected(
            CastIntoError(std::move(*list), pyapi::Ref::borrow(reinterpret_cast<PyObject*>(&PyList_Type)))
                .to_python_error());
    }
    return list;
}

} // namespace quarve::bridge
