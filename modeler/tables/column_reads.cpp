/*
 * Reads packages, namespace members, features, attribute usages, names and document URLs from the
 * model as wrappers or plain text. A lookup that can miss has three outcomes: a value, nothing, or
 * the failure of a model read, which ends the function at once. Namespace members go through
 * member_as, attribute usages through first_named, and both feature lists through
 * collected_features. Callers must test for absence separately from failure.
 */
#include "modeler/tables/column_reads.hpp"

#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/member_lookups.hpp"
#include "modeler/bridge/model_queries.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/expose_filter.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/support_routines.hpp"

#include <algorithm>

namespace quarve::tables {

// Each package's qualified name is looked up in names, and the position found there is its
// position in the result, so found[i] belongs to names[i] and stays empty without a match. With
// names {A, B} and packages B, C, A, slot 1 is filled, C is skipped, slot 0 is filled and the scan
// ends. The names need to be distinct: a repeated one fills only its first slot, and the scan then
// runs through all packages.
pyapi::PyResult<std::vector<std::optional<bridge::Package>>>
find_library_packages(bridge::ModelRef model, std::span<const std::string_view> names) {
    std::vector<std::optional<bridge::Package>> found(names.size());
    std::vector<bool> seen(names.size(), false);
    QUARVE_TABLES_TRY(packages, bridge::model_packages(model));
    for (bridge::Package& package : packages) {
        QUARVE_TABLES_TRY(text, qualified_name_string(package));
        if (!text) continue;
        auto at = std::ranges::find(names, std::string_view(*text));
        if (at == names.end()) continue;
        auto index = static_cast<std::size_t>(at - names.begin());
        found[index] = std::move(package);
        seen[index] = true;
        if (std::ranges::all_of(seen, [](bool s) { return s; })) break;
    }
    return found;
}

namespace {

// The member `name` as a wrapper of W; nothing when it is missing or of another class.
template <class W>
pyapi::PyResult<std::optional<W>> member_as(bridge::NamespaceRef scope, std::string_view name) {
    QUARVE_TABLES_TRY(member, bridge::namespace_get_member(scope, name));
    if (!member) return std::nullopt;
    // Only the lookup can end in an error; a refused cast is answered like a missing member, so a
    // caller cannot tell these two apart.
    auto cast = bridge::cast<typename W::Class>(member->object());
    if (!cast) return std::nullopt;
    return std::move(*cast);
}

} // namespace

// Takes the whole result, so a model call can be passed straight in and its failure comes back
// unchanged. The iterator stays owned by the caller's result while its view is collected.
pyapi::PyResult<std::vector<bridge::Feature>> collected_features(pyapi::PyResult<bridge::LazyIterator>&& iterator) {
    if (!iterator) return std::unexpected(std::move(iterator.error()));
    return bridge::collect_feature_vec(iterator->view());
}

pyapi::PyResult<std::optional<bridge::Namespace>> member_namespace(bridge::NamespaceRef scope, std::string_view name) {
    return member_as<bridge::Namespace>(scope, name);
}

pyapi::PyResult<std::optional<bridge::Feature>> member_feature(bridge::NamespaceRef scope, std::string_view name) {
    return member_as<bridge::Feature>(scope, name);
}

pyapi::PyResult<std::string> element_document_url(bridge::ElementRef element) {
    QUARVE_TABLES_TRY(document, bridge::element_document(element));
    QUARVE_TABLES_TRY(url, bridge::document_url(document.view()));
    return bridge::object_str(url.object());
}

pyapi::PyResult<std::optional<std::string>> qualified_name_string(bridge::ElementRef element) {
    QUARVE_TABLES_TRY(name, bridge::element_qualified_name(element));
    if (!name) return std::nullopt;
    QUARVE_TABLES_TRY(text, bridge::object_str(name->object()));
    return std::optional<std::string>(std::move(text));
}

// The fallback text applies only when the name read succeeds and finds nothing; a failed read
// stays an error.
pyapi::PyResult<std::string> element_display_name(bridge::ElementRef element) {
    QUARVE_TABLES_TRY(name, element_name_texts(element));
    return std::move(name).value_or("<anonymous>");
}

namespace {

// Elements that are no attribute usage are passed over before their name is read. The first match
// in list order wins, so the order of the span decides between equal names.
template <class W>
pyapi::PyResult<std::optional<bridge::AttributeUsage>> first_named(std::span<const W> elements, std::string_view name) {
    for (const W& element : elements) {
        auto attribute = bridge::cast_attribute_usage(element.object());
        if (!attribute) continue;
        QUARVE_TABLES_TRY(own_name, bridge::element_name(attribute->view()));
        if (own_name && *own_name == name) return std::move(*attribute);
    }
    return std::nullopt;
}

} // namespace

pyapi::PyResult<std::optional<bridge::AttributeUsage>> own_attribute_named(bridge::NamespaceRef column,
                                                                           std::string_view name) {
    QUARVE_TABLES_TRY(members, body_elements(column));
    return first_named(std::span<const bridge::Element>(members), name);
}

pyapi::PyResult<std::optional<bridge::AttributeUsage>> first_attribute_named(std::span<const bridge::Feature> features,
                                                                             std::string_view name) {
    return first_named(features, name);
}

pyapi::PyResult<std::vector<bridge::Feature>> features_of(bridge::TypeRef type) {
    return collected_features(bridge::type_features(type));
}

pyapi::PyResult<std::vector<bridge::Feature>> inherited_features_of(bridge::TypeRef type) {
    return collected_features(bridge::type_inherited_features(type));
}

pyapi::PyResult<std::optional<ReferencedFeature>> referenced_feature(bridge::ExpressionRef expression) {
    auto reference = bridge::cast_feature_reference_expression_ref(expression.object());
    if (!reference) return std::nullopt;
    QUARVE_TABLES_TRY(referent, bridge::feature_reference_expression_referent(*reference));
    if (!referent) return std::nullopt;
    // The id has to be read before the referent is moved into the result.
    QUARVE_TABLES_TRY(id, bridge::element_element_id(referent->view()));
    return ReferencedFeature{std::move(*referent), id};
}

} // namespace quarve::tables
