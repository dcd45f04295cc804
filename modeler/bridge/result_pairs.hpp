#pragma once

#include "modeler/bridge/value_kinds.hpp"

#include <utility>

namespace quarve::bridge {

// The two items of a tuple of exactly two (TypeError for a non-tuple, ValueError for another
// length), each with its own reference.
pyapi::PyResult<std::pair<pyapi::Ref, pyapi::Ref>> pair_items(pyapi::Borrowed object);

// A 2-tuple converted item by item; the second is converted only when the first succeeds.
template <class First, class Second>
pyapi::PyResult<std::pair<typename First::Value, typename Second::Value>> extract_pair(pyapi::Borrowed object) {
    auto items = pair_items(object);
    if (!items) return std::unexpected(std::move(items.error()));
    auto first = First::convert(items->first);
    if (!first) return std::unexpected(std::move(first.error()));
    auto second = Second::convert(items->second);
    if (!second) return std::unexpected(std::move(second.error()));
    return std::pair{std::move(*first), std::move(*second)};
}

inline auto extract_value_and_report(pyapi::Borrowed o) {
    return extract_pair<kinds::Optional<kinds::Object>, kinds::Wrapper<CompilationReport>>(o);
}
inline auto extract_bool_and_report(pyapi::Borrowed o) {
    return extract_pair<kinds::Boolean, kinds::Wrapper<CompilationReport>>(o);
}
inline auto extract_value_and_object(pyapi::Borrowed o) {
    return extract_pair<kinds::Optional<kinds::Object>, kinds::Object>(o);
}
inline auto extract_model_and_diagnostics(pyapi::Borrowed o) {
    return extract_pair<kinds::Wrapper<Model>, kinds::Wrapper<Diagnostics>>(o);
}
inline auto extract_reference_subsetting_and_feature(pyapi::Borrowed o) {
    return extract_pair<kinds::Wrapper<ReferenceSubsetting>, kinds::Wrapper<Feature>>(o);
}

} // namespace quarve::bridge
