/*
 * Turns a view's qualified name into text for messages, with the caller's path as fallback.
 */
#include "modeler/tables/view_display_name.hpp"

#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/support_routines.hpp"

namespace quarve::tables {

std::string display_name_of_view(bridge::ViewUsageRef view, std::string_view view_path) {
    auto qualified = bridge::element_qualified_name(view);
    if (qualified && *qualified) {
        if (auto text = qualified_name_text((*qualified)->view().to_owned())) return std::move(*text);
    }
    // Clears any Python exception still set, so the fallback returns with none pending.
    PyErr_Clear();
    return std::string(view_path);
}

} // namespace quarve::tables
