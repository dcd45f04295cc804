#pragma once

#include "modeler/bridge/value_kinds.hpp"

#include <string_view>

namespace quarve::bridge {

// `namespace.get_member(name)`, raw.
pyapi::PyResult<pyapi::Ref> namespace_get_member_raw(NamespaceRef scope, std::string_view name);
// The same; None gives nothing, anything else must be an Element.
pyapi::PyResult<std::optional<Element>> namespace_get_member(NamespaceRef scope, std::string_view name);
// `_quarve.core.DocumentSegment.from_node_field(node, field, index)`.
pyapi::PyResult<DocumentSegment> document_segment_from_node_field(AstNode node, std::string_view field,
                                                                  std::int64_t index);

} // namespace quarve::bridge
