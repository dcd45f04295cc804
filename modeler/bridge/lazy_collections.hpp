/*
 * Turns the package's lazy collections into C++ vectors of typed wrappers. One template calls
 * `collect` in Python and converts the resulting sequence, and the named helpers fix the wrapper
 * type for iterators passed as `LazyIteratorRef`.
 */
#pragma once

#include "modeler/bridge/method_calls.hpp"
#include "modeler/bridge/sequence_extraction.hpp"

namespace quarve::bridge {

// What `iterator.collect()` returns, as wrappers of W (the sequence extraction's rules). Takes
// any lazy collection of the package (`LazyIterator`, `LazyImportsIterator`).
template <class W>
pyapi::PyResult<std::vector<W>> collect_vec(pyapi::Borrowed iterator) {
    // An exception raised while collecting is returned here, before any item is converted.
    auto collected = py_call_method0(iterator, "collect");
    if (!collected) return std::unexpected(std::move(collected.error()));
    return vec_from_sequence<kinds::Wrapper<W>>(*collected);
}

// The return type is deduced, here `pyapi::PyResult<std::vector<Element>>`; callers must check it
// before using the vector.
inline auto collect_element_vec(LazyIteratorRef i) { return collect_vec<Element>(i.object()); }
inline auto collect_feature_vec(LazyIteratorRef i) { return collect_vec<Feature>(i.object()); }
inline auto collect_usage_vec(LazyIteratorRef i) { return collect_vec<Usage>(i.object()); }
inline auto collect_expression_vec(LazyIteratorRef i) { return collect_vec<Expression>(i.object()); }
inline auto collect_documentation_vec(LazyIteratorRef i) { return collect_vec<Documentation>(i.object()); }
inline auto collect_element_filter_membership_vec(LazyIteratorRef i) {
    return collect_vec<ElementFilterMembership>(i.object());
}

} // namespace quarve::bridge
