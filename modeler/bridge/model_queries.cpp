/*
 * Asks a model for its nodes of one class through the Python method `nodes` and returns them as a
 * vector of owned wrappers. The public queries differ only in the wrapper type they pass to one
 * shared template.
 */
#include "modeler/bridge/model_queries.hpp"

#include "modeler/bridge/method_calls.hpp"

namespace quarve::bridge {
namespace {

// Every node of class W's class (subtypes included), as W wrappers.
template <class W>
pyapi::PyResult<std::vector<W>> nodes_of_class(ModelRef model) {
    auto keywords = new_keywords();
    if (!keywords) return std::unexpected(std::move(keywords.error()));
    auto stored = set_keyword(*keywords, "include_subtypes", pyapi::Borrowed(Py_True));
    if (!stored) return std::unexpected(std::move(stored.error()));
    auto nodes = model_nodes_raw(model, type_object<typename W::Class>(), *keywords);
    if (!nodes) return std::unexpected(std::move(nodes.error()));
    // The answer may be a lazy iterator, so it goes through `list` first; one item of another
    // class fails the whole query.
    return list_vec<kinds::Wrapper<W>>(*nodes);
}

} // namespace

pyapi::PyResult<pyapi::Ref> model_nodes_raw(ModelRef model, pyapi::Borrowed cls, pyapi::Borrowed keywords) {
    return py_call_method_keywords(model.object(), "nodes", cls, keywords);
}

pyapi::PyResult<std::vector<ViewUsage>> model_view_usages(ModelRef model) { return nodes_of_class<ViewUsage>(model); }

pyapi::PyResult<std::vector<Package>> model_packages(ModelRef model) { return nodes_of_class<Package>(model); }

} // namespace quarve::bridge
