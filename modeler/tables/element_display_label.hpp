#pragma once

#include "modeler/bridge/model_wrapper.hpp"
#include "modeler/tables/source_links.hpp"
#include "modeler/tables/tables_result.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quarve::tables {

// How a matrix header shows one element.
struct ElementLabel {
    std::string id;
    std::string label;
    // The qualified name's text, or "Anonymous Element".
    std::string qualified_text;
    // Kept only with a start line and character.
    std::optional<SourceRange> location;
    // Set for an element without any name.
    std::optional<std::string> note;
};

// The label entry of an element; `label_kind` "shortName" and "qualifiedName" choose those
// texts first, any other kind the name.
TablesResult<ElementLabel> element_display_label(bridge::ElementRef element, std::string_view label_kind);

} // namespace quarve::tables
