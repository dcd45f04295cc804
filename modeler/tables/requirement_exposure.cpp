/*
 * Finds out whether requirement elements would pass a view's filter by appending a temporary
 * element of the type to a test namespace, filtering it alone and removing it again.
 * `requirement_filter_flags` looks up the namespace and runs this trial for the definition type
 * and, when asked, for the usage type first. An error from the filter becomes a warning and a
 * pass, whereas a failure to look up the namespace or to create the temporary goes back to the
 * caller. The model is changed while a trial runs.
 */
#include "modeler/tables/requirement_exposure.hpp"

#include "modeler/bridge/editing_calls.hpp"
#include "modeler/bridge/method_calls.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/expose_filter.hpp"
#include "modeler/tables/log_targets.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/virtual_test_namespace.hpp"
#include "platform/log/tracing.hpp"

#include <fmt/format.h>

namespace quarve::tables {
namespace {

namespace tracing = platform::tracing;

void report(tracing::Level level, std::string_view target, std::string message) {
    tracing::emit({level, std::string(target), std::move(message), {}});
}

// A new member of the package class `type_name` in the namespace.
TablesResult<bridge::Element> append_temporary(bridge::NamespaceRef test_namespace, std::string_view type_name) {
    QUARVE_TABLES_TRY(package, import_quarve_module());
    QUARVE_TABLES_TRY(membership_class, bridge::py_getattr(package, "OwningMembership"));
    QUARVE_TABLES_TRY(element_class, bridge::py_getattr(package, type_name));
    QUARVE_TABLES_TRY(body, bridge::namespace_children(test_namespace));
    QUARVE_TABLES_TRY(appended,
                      bridge::namespace_body_append_raw(body.object(), std::move(membership_class),
                                                        std::move(element_class)));
    // Item 1 of the appended sequence is the one cast to the new element. `PySequence_GetItem`
    // returns a new reference, so `steal` takes ownership of it; null means a pending Python
    // error, which `fetch` turns into the result.
    pyapi::Ref item = pyapi::Ref::steal(PySequence_GetItem(appended.get(), 1));
    if (!item) return std::unexpected(TablesError(pyapi::PythonError::fetch()));
    auto element = bridge::cast_into_element(std::move(item));
    if (!element) return std::unexpected(TablesError(element.error().to_python_error()));
    return std::move(*element);
}

} // namespace

TablesResult<bool> check_requirement_exposure(bridge::ViewUsageRef view, bridge::ElementRef element,
                                              bridge::StdlibRef stdlib, std::string_view type_name) {
    // The filter works on a list, so the element goes in alone, and a non-empty `kept` means that
    // it passed.
    std::vector<bridge::Element> alone;
    alone.push_back(element.to_owned());
    QUARVE_TABLES_TRY(filtered, evaluate_view_filter(view, std::move(alone), stdlib));
    if (!filtered.kept.empty()) return true;
    report(tracing::Level::Info, log_targets::requirement_exposure,
           fmt::format("requirement-exposure: temp {} dropped \u2014 it does not satisfy the view's filter conditions",
                       type_name));
    return false;
}

TablesResult<bool> evaluate_type_view_filter(bridge::NamespaceRef test_namespace, bridge::ViewUsageRef view,
                                             std::string_view type_name, bridge::StdlibRef stdlib) {
    QUARVE_TABLES_TRY(temporary, append_temporary(test_namespace, type_name));
    // Held as a result instead of unwrapped with `QUARVE_TABLES_TRY`, because an early return here
    // would leave the temporary element in the namespace.
    TablesResult<bool> passes = check_requirement_exposure(view, temporary.view(), stdlib, type_name);
    // The removal's outcome does not change the answer.
    if (auto body = bridge::namespace_children(test_namespace))
        (void)bridge::namespace_body_remove_element(body->object(), std::move(temporary));
    // Drops a Python error that the lookup or the removal may have left pending, so that it cannot
    // surface in a later Python call.
    PyErr_Clear();
    if (passes) return *passes;
    report(tracing::Level::Warn, log_targets::requirement_exposure,
           fmt::format("Could not evaluate view filter for type {}: {}", type_name,
                       tables_error_display(passes.error())));
    return true;
}

TablesResult<RequirementFlags> requirement_filter_flags(bridge::ModelRef model, bridge::ViewUsageRef view,
                                                        bridge::StdlibRef stdlib, bool usage_too,
                                                        std::string_view warning_target) {
    QUARVE_TABLES_TRY(test_namespace, find_virtual_test_namespace(model));
    if (!test_namespace) {
        report(tracing::Level::Warn, warning_target,
               fmt::format("Virtual test namespace {} not found in model \u2014 assuming requirements pass the view "
                           "filter.",
                           virtual_test_namespace_name));
        return RequirementFlags{};
    }
    RequirementFlags flags;
    // The trials run one after the other: removal of the usage temporary is attempted before the
    // definition temporary is appended.
    if (usage_too) {
        QUARVE_TABLES_TRY(usage, evaluate_type_view_filter(test_namespace->view(), view, "RequirementUsage", stdlib));
        flags.usage = usage;
    }
    QUARVE_TABLES_TRY(definition,
                      evaluate_type_view_filter(test_namespace->view(), view, "RequirementDefinition", stdlib));
    flags.definition = definition;
    // Without a usage trial the default of true is overwritten, so a definition that fails the
    // filter turns both flags false.
    if (!usage_too) flags.usage = definition;
    return flags;
}

} // namespace quarve::tables
