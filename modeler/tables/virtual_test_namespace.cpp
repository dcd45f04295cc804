/*
 * Gives access to the `_quarve` module and searches a model's packages for the one with the fixed
 * trial-edit name.
 */
#include "modeler/tables/virtual_test_namespace.hpp"

#include "modeler/bridge/method_calls.hpp"
#include "modeler/bridge/model_queries.hpp"
#include "modeler/bridge/property_getters.hpp"

namespace quarve::tables {

pyapi::PyResult<pyapi::Ref> import_quarve_module() { return bridge::import_module("_quarve"); }

pyapi::PyResult<std::optional<bridge::Namespace>> find_virtual_test_namespace(bridge::ModelRef model) {
    using Result = std::optional<bridge::Namespace>;
    auto packages = bridge::model_packages(model);
    if (!packages) return std::unexpected(std::move(packages.error()));
    for (const bridge::Package& package : *packages) {
        auto name = bridge::element_declared_name(package.view());
        // One unreadable name does not end the search, unlike a failure to list the packages. A
        // package without a declared name is no match either.
        if (!name) continue;
        if (*name && **name == virtual_test_namespace_name)
            return Result(bridge::NamespaceRef(package.view()).to_owned());
    }
    return Result();
}

} // namespace quarve::tables
