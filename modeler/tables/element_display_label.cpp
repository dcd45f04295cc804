/*
 * Reads an element's id, names and source range through the bridge and settles which text a matrix
 * header shows, falling back from the preferred name to the others. The first bridge read that
 * fails ends the build with its error, so a caller gets a whole entry or none.
 */
#include "modeler/tables/element_display_label.hpp"

#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/result_try.hpp"

namespace quarve::tables {

namespace {

// Empty text counts as absent, so the value_or chains below move on to the next name instead of
// showing a blank header.
std::optional<std::string> non_empty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

} // namespace

TablesResult<ElementLabel> element_display_label(bridge::ElementRef element, std::string_view label_kind) {
    ElementLabel entry;
    QUARVE_TABLES_TRY(id, bridge::element_element_id(element));
    entry.id = id.text();
    QUARVE_TABLES_TRY(name_read, bridge::element_name(element));
    QUARVE_TABLES_TRY(short_read, bridge::element_short_name(element));
    std::optional<std::string> name = non_empty(std::move(name_read));
    std::optional<std::string> short_name = non_empty(std::move(short_read));
    QUARVE_TABLES_TRY(qualified, bridge::element_qualified_name(element));
    std::optional<std::string> qualified_text;
    if (qualified) {
        QUARVE_TABLES_TRY(text, bridge::object_str(qualified->object()));
        qualified_text = non_empty(std::move(text));
    }
    // Judged on the three optionals, because entry.qualified_text is filled even for an element
    // without a name.
    bool unnamed = !qualified_text && !name && !short_name;
    entry.qualified_text = qualified_text.value_or("Anonymous Element");
    // With the name "Pump" and no short name, "shortName" gives "Pump"; with neither, it gives the
    // qualified text.
    if (label_kind == "shortName")
        entry.label = short_name.value_or(name.value_or(entry.qualified_text));
    else if (label_kind == "qualifiedName")
        entry.label = entry.qualified_text;
    else
        entry.label = name.value_or(short_name.value_or(entry.qualified_text));
    QUARVE_TABLES_TRY(range, read_source_range(element));
    if (range && range->start_line && range->start_character) entry.location = std::move(range);
    if (unnamed) entry.note = "This element has no name. Right-click and use \"Go to source\" to navigate to it.";
    return entry;
}

} // namespace quarve::tables
