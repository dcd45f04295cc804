/*
 * Looks up a named member of a namespace and builds document segments from syntax tree nodes, both
 * by calling into the Python package. The member lookup has a raw form and a typed form built on
 * it, so both send the same request and differ just in how the answer is read.
 */
#include "modeler/bridge/member_lookups.hpp"

#include "modeler/bridge/method_calls.hpp"

namespace quarve::bridge {

pyapi::PyResult<pyapi::Ref> namespace_get_member_raw(NamespaceRef scope, std::string_view name) {
    return py_call_method1(scope.object(), "get_member", pyapi::str(name));
}

pyapi::PyResult<std::optional<Element>> namespace_get_member(NamespaceRef scope, std::string_view name) {
    auto member = namespace_get_member_raw(scope, name);
    if (!member) return std::unexpected(std::move(member.error()));
    return kinds::OptionalWrapper<Element>::convert(*member);
}

// Calls `from_node_field` on the class object itself, so no segment instance is needed beforehand.
// The node is taken over by this function.
pyapi::PyResult<DocumentSegment> document_segment_from_node_field(AstNode node, std::string_view field,
                                                                  std::int64_t index) {
    auto module = import_module("_quarve.core");
    if (!module) return std::unexpected(std::move(module.error()));
    auto segment_class = py_getattr(*module, "DocumentSegment");
    if (!segment_class) return std::unexpected(std::move(segment_class.error()));
    // These named references must live until the call returns, because the argument list below
    // only borrows them.
    pyapi::Ref node_object = std::move(node).into_object();
    pyapi::Ref field_name = pyapi::str(field);
    pyapi::Ref index_value = pyapi::Ref::steal(PyLong_FromLongLong(index));
    if (!index_value) return pyapi::fetch_error();
    auto segment = py_call_method_vector(*segment_class, "from_node_field", {node_object, field_name, index_value});
    if (!segment) return std::unexpected(std::move(segment.error()));
    return kinds::Wrapper<DocumentSegment>::convert(*segment);
}

} // namespace quarve::bridge
