#pragma once

#include "modeler/bridge/value_kinds.hpp"

#include <vector>

namespace quarve::bridge {

// Iteration over an object that must be a sequence and not a `str`, with its length as a
// reservation hint.
struct SequenceItems {
    pyapi::Ref iterator;
    std::size_t size_hint;
};
pyapi::PyResult<SequenceItems> iterate_sequence(pyapi::Borrowed sequence);
// The next item with its own reference, nothing at the end, or the iteration's exception.
pyapi::PyResult<std::optional<pyapi::Ref>> next_item(const pyapi::Ref& iterator);
// Python's own `list(object)`, which must give a `list`.
pyapi::PyResult<pyapi::Ref> builtin_list(pyapi::Borrowed iterable);

// Every item of a sequence converted by `Kind`; the first failure ends the extraction.
template <class Kind>
pyapi::PyResult<std::vector<typename Kind::Value>> vec_from_sequence(pyapi::Borrowed sequence) {
    auto items = iterate_sequence(sequence);
    if (!items) return std::unexpected(std::move(items.error()));
    std::vector<typename Kind::Value> result;
    result.reserve(items->size_hint);
    for (;;) {
        auto item = next_item(items->iterator);
        if (!item) return std::unexpected(std::move(item.error()));
        if (!*item) return result;
        auto value = Kind::convert(**item);
        if (!value) return std::unexpected(std::move(value.error()));
        result.push_back(std::move(*value));
    }
}

// `list(iterable)` first (which consumes a lazy iterator), then the sequence extraction.
template <class Kind>
pyapi::PyResult<std::vector<typename Kind::Value>> list_vec(pyapi::Borrowed iterable) {
    auto list = builtin_list(iterable);
    if (!list) return std::unexpected(std::move(list.error()));
    return vec_from_sequence<Kind>(*list);
}

inline auto list_diagnostic_vec(pyapi::Borrowed o) { return list_vec<kinds::Wrapper<Diagnostic>>(o); }
inline auto list_type_vec(pyapi::Borrowed o) { return list_vec<kinds::Wrapper<Type>>(o); }
inline auto list_element_vec(pyapi::Borrowed o) { return list_vec<kinds::Wrapper<Element>>(o); }
inline auto list_object_vec(pyapi::Borrowed o) { return list_vec<kinds::Object>(o); }
inline auto view_usage_vec_from_sequence(pyapi::Borrowed o) { return vec_from_sequence<kinds::Wrapper<ViewUsage>>(o); }
inline auto metadata_definition_vec_from_sequence(pyapi::Borrowed o) {
    return vec_from_sequence<kinds::Wrapper<MetadataDefinition>>(o);
}
inline auto element_vec_from_sequence(pyapi::Borrowed o) { return vec_from_sequence<kinds::Wrapper<Element>>(o); }
inline auto diagnostic_message_vec_from_sequence(pyapi::Borrowed o) {
    return vec_from_sequence<kinds::Wrapper<DiagnosticMessage>>(o);
}

} // namespace quarve::bridge
