/*
 * Recognises and creates links between model elements, either with a link class the caller names
 * or, for derivations, as a connection marked by metadata. The creating functions append to the
 * children of a scope, add a source end and then a target end, and tie each end to its feature
 * chain by subsetting. Derivations first look up three metadata definitions by short name. The
 * work goes through Python calls, so the interpreter lock must be held. The first failure is
 * returned, and elements appended before it are not taken out again here.
 */
#include "modeler/tables/traceability.hpp"

#include "modeler/bridge/editing_calls.hpp"
#include "modeler/bridge/model_queries.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/expose_filter.hpp"

#include <string>

namespace quarve::tables {
namespace {

// `element.isinstance(cls)`, which must answer a `bool`.
TablesResult<bool> element_isinstance(bridge::ElementRef element, pyapi::Ref cls) {
    // Calls the method the element itself offers, not Python's builtin isinstance(), so the
    // modelling package decides what counts as an instance.
    auto answer = bridge::py_call_method1(element.object(), "isinstance", std::move(cls));
    if (!answer) return std::unexpected(std::move(answer.error()));
    auto flag = bridge::to_bool(*answer);
    if (!flag) return std::unexpected(std::move(flag.error()));
    return *flag;
}

// Appends a metadata usage to `prefixes` and types it by `definition`.
TablesResult<void> append_metadata_prefix(pyapi::Borrowed prefixes, bridge::MetadataDefinitionRef definition) {
    // The append yields a pair whose second item is the new usage; the typing goes into the
    // heritage of that usage.
    auto appended = bridge::namespace_body_append_owned_metadata_usage(prefixes);
    if (!appended) return std::unexpected(std::move(appended.error()));
    auto heritage = bridge::type_heritage(appended->second.view());
    if (!heritage) return std::unexpected(std::move(heritage.error()));
    auto typing = bridge::heritage_append_feature_typing(heritage->view(), definition.to_owned());
    if (!typing) return std::unexpected(std::move(typing.error()));
    return {};
}

// Adds the feature path to the heritage of `end`. The vector is handed to `append_chain_or_single`
// as it is; its length, zero included, is not checked here.
TablesResult<void> subset_chain(bridge::TypeRef end, const std::vector<bridge::Feature>& chain) {
    auto heritage = bridge::type_heritage(end);
    if (!heritage) return std::unexpected(std::move(heritage.error()));
    return append_chain_or_single(heritage->view(), chain);
}

// Turns the optional answer of `find_metadata_definition` into a required one. A failed search
// returns its own error, while a search without a match calls `missing`, passed as a function so
// that the error is built only when needed.
TablesResult<bridge::MetadataDefinition> required_definition(bridge::ModelRef model, std::string_view short_name,
                                                             TablesError (*missing)()) {
    auto found = find_metadata_definition(model, short_name);
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) return std::unexpected(missing());
    return std::move(**found);
}

TablesError derivation_missing_error() { return TablesError::internal("Derivation metadata definition not found"); }
TablesError original_missing_error() { return TablesError::internal("Original metadata definition not found"); }

} // namespace

std::string_view traceability_kind_name(TraceabilityKind kind) {
    switch (kind) {
    case TraceabilityKind::Allocation: return "Allocation";
    case TraceabilityKind::Connection: return "Connection";
    case TraceabilityKind::Derivation: return "Derivation";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new kind is not handled.
    return "Derivation";
}

// Sorts an element into allocation, connection or neither, the last being an empty optional.
// Derivation is never returned: `append_derivation` makes its link as a connection usage, and
// metadata is not looked at here.
TablesResult<std::optional<TraceabilityKind>> traceability_kind(bridge::ElementRef element) {
    using Result = std::optional<TraceabilityKind>;
    // Allocation is tested first because in SysML an allocation usage is also a connection usage;
    // in the reverse order it would be reported as Connection.
    auto allocation = element_isinstance(element, bridge::allocation_usage_type_object());
    if (!allocation) return std::unexpected(std::move(allocation.error()));
    if (*allocation) return Result(TraceabilityKind::Allocation);
    auto connection = element_isinstance(element, bridge::connection_usage_type_object());
    if (!connection) return std::unexpected(std::move(connection.error()));
    if (*connection) return Result(TraceabilityKind::Connection);
    return Result();
}

// Appends a link of class `class_name` to the scope and gives it two ends. The name is looked up
// as an attribute of `package`, so it must be spelled exactly as it is there; an unknown one fails
// before anything is appended.
TablesResult<bridge::ConnectorAsUsage> append_traceability(pyapi::Borrowed package,
                                                           const std::vector<bridge::Feature>& source,
                                                           const std::vector<bridge::Feature>& target,
                                                           bridge::NamespaceRef scope, std::string_view class_name) {
    auto membership_class = bridge::py_getattr(package, "OwningMembership");
    if (!membership_class) return std::unexpected(std::move(membership_class.error()));
    auto link_class = bridge::py_getattr(package, class_name);
    if (!link_class) return std::unexpected(std::move(link_class.error()));
    auto body = bridge::namespace_children(scope);
    if (!body) return std::unexpected(std::move(body.error()));
    // Takes two classes rather than two objects: the membership that ties the link to the scope,
    // and the link itself.
    auto appended = bridge::py_call_method_vector(body->object(), "append", {*membership_class, *link_class});
    if (!appended) return std::unexpected(std::move(appended.error()));
    // Item 1 is the link, matching the place of `link_class` in the call. It is read by general
    // item access, so the answer need not be a tuple.
    pyapi::Ref index = pyapi::Ref::steal(PyLong_FromLong(1));
    if (!index) return std::unexpected(pyapi::PythonError::fetch());
    pyapi::Ref item = pyapi::Ref::steal(PyObject_GetItem(appended->get(), index.get()));
    if (!item) return std::unexpected(pyapi::PythonError::fetch());
    // The class was chosen by a string, so its instance is checked here; one that is not a
    // connector as usage gives a type error.
    auto link = bridge::or_type_error(bridge::cast_into_connector_as_usage(std::move(item)));
    if (!link) return std::unexpected(std::move(link.error()));

    auto ends = bridge::connector_as_usage_declared_ends(link->view());
    if (!ends) return std::unexpected(std::move(ends.error()));
    // The order of the two appends sets the direction: the first end takes the source, the second
    // the target.
    auto first = bridge::connector_ends_append(ends->view());
    if (!first) return std::unexpected(std::move(first.error()));
    auto second = bridge::connector_ends_append(ends->view());
    if (!second) return std::unexpected(std::move(second.error()));
    auto subset = subset_chain(first->second.view(), source);
    if (!subset) return std::unexpected(std::move(subset.error()));
    subset = subset_chain(second->second.view(), target);
    if (!subset) return std::unexpected(std::move(subset.error()));
    return std::move(*link);
}

// Builds a derivation as a connection usage whose meaning lies in its metadata: "derivation" on
// the connection, "original" on the source end and "derive" on the target end. All three
// definitions are looked up before the first append, so a model lacking one is left unchanged.
TablesResult<bridge::ConnectionUsage> append_derivation(bridge::ModelRef model, bridge::NamespaceRef scope,
                                                        const std::vector<bridge::Feature>& source,
                                                        const std::vector<bridge::Feature>& target) {
    auto derivation = required_definition(model, "derivation", &derivation_missing_error);
    if (!derivation) return std::unexpected(std::move(derivation.error()));
    auto original = required_definition(model, "original", &original_missing_error);
    if (!original) return std::unexpected(std::move(original.error()));
    auto derive = required_definition(model, "derive", &derive_metadata_missing_error);
    if (!derive) return std::unexpected(std::move(derive.error()));

    auto body = bridge::namespace_children(scope);
    if (!body) return std::unexpected(std::move(body.error()));
    auto appended = bridge::namespace_body_append_owned_connection_usage(body->object());
    if (!appended) return std::unexpected(std::move(appended.error()));
    bridge::ConnectionUsage connection = std::move(appended->second);
    auto prefixes = bridge::namespace_prefixes(connection.view());
    if (!prefixes) return std::unexpected(std::move(prefixes.error()));
    auto marked = append_metadata_prefix(prefixes->object(), derivation->view());
    if (!marked) return std::unexpected(std::move(marked.error()));

    // Source comes first, as in `append_traceability`. The pairs hold pointers to the chains, so
    // the vectors are not copied, and views of definitions that `original` and `derive` keep alive
    // past the loop.
    for (auto [chain, definition] : {std::pair{&source, original->view()}, std::pair{&target, derive->view()}}) {
        auto end = append_derivation_end(connection.view(), *chain, definition);
        if (!end) return std::unexpected(std::move(end.error()));
        // `append_derivation_end` does not set this flag, so each usage is turned into an end of
        // the connection here.
        auto flagged = bridge::feature_set_is_end(end->view());
        if (!flagged) return std::unexpected(std::move(flagged.error()));
    }
    return connection;
}

// Appends one usage to the connection's children under a feature membership, marks it with the
// metadata definition and makes it subset the chain. Flagging it as an end is left to the caller.
TablesResult<bridge::Usage> append_derivation_end(bridge::ConnectionUsageRef connection,
                                                  const std::vector<bridge::Feature>& chain,
                                                  bridge::MetadataDefinitionRef metadata_definition) {
    auto children = bridge::py_getattr(connection.object(), "children");
    if (!children) return std::unexpected(std::move(children.error()));
    auto body = bridge::or_type_error(bridge::cast_namespace_body_ref(*children));
    if (!body) return std::unexpected(std::move(body.error()));
    auto appended = bridge::namespace_body_append_raw(body->object(), bridge::feature_membership_type_object(),
                                                      bridge::usage_type_object());
    if (!appended) return std::unexpected(std::move(appended.error()));
    // The raw append answers an untyped pair. Both halves are checked, membership then usage, and
    // only the usage is kept.
    auto pair =
        bridge::extract_pair<bridge::kinds::Wrapper<bridge::FeatureMembership>, bridge::kinds::Wrapper<bridge::Usage>>(
            *appended);
    if (!pair) return std::unexpected(std::move(pair.error()));
    bridge::Usage end = std::move(pair->second);

    auto prefixes = bridge::py_getattr(end.object(), "prefixes");
    if (!prefixes) return std::unexpected(std::move(prefixes.error()));
    auto prefix_list = bridge::or_type_error(bridge::cast_namespace_prefixes_ref(*prefixes));
    if (!prefix_list) return std::unexpected(std::move(prefix_list.error()));
    auto marked = append_metadata_prefix(prefix_list->object(), metadata_definition);
    if (!marked) return std::unexpected(std::move(marked.error()));
    auto subset = subset_chain(end.view(), chain);
    if (!subset) return std::unexpected(std::move(subset.error()));
    return end;
}

// Searches the metadata definitions of environment documents, subtypes included, and returns the
// first whose short name equals `short_name`, case included. No match is an empty optional, not an
// error; `required_definition` makes an error of it. Nothing is cached here, so each call runs the
// query again.
TablesResult<std::optional<bridge::MetadataDefinition>> find_metadata_definition(bridge::ModelRef model,
                                                                                 std::string_view short_name) {
    using Result = std::optional<bridge::MetadataDefinition>;
    auto keywords = bridge::new_keywords();
    if (!keywords) return std::unexpected(std::move(keywords.error()));
    auto set = bridge::set_keyword(*keywords, "include_subtypes", pyapi::Borrowed(Py_True));
    if (!set) return std::unexpected(std::move(set.error()));
    auto environment = bridge::document_kind_to_py(bridge::DocumentKind::ENVIRONMENT);
    if (!environment) return std::unexpected(std::move(environment.error()));
    set = bridge::set_keyword(*keywords, "considered_document_kinds", *environment);
    if (!set) return std::unexpected(std::move(set.error()));
    auto nodes = bridge::model_nodes_raw(model, bridge::metadata_definition_type_object(), *keywords);
    if (!nodes) return std::unexpected(std::move(nodes.error()));
    // Collected into a list first: the conversion below takes a sequence, which the raw query
    // result need not be.
    auto list = bridge::builtin_list(*nodes);
    if (!list) return std::unexpected(std::move(list.error()));
    auto definitions = bridge::metadata_definition_vec_from_sequence(*list);
    if (!definitions) return std::unexpected(std::move(definitions.error()));
    for (bridge::MetadataDefinition& definition : *definitions) {
        auto declared = bridge::py_getattr(definition.object(), "declared_short_name");
        if (!declared) return std::unexpected(std::move(declared.error()));
        // A definition without a short name has None here. Without the skip, str() would turn it
        // into "None", and a search for that word would match it.
        if (pyapi::Borrowed(*declared).is_none()) continue;
        pyapi::Ref text_object = pyapi::Ref::steal(PyObject_Str(declared->get()));
        if (!text_object) return std::unexpected(pyapi::PythonError::fetch());
        auto text = bridge::to_text(text_object);
        if (!text) return std::unexpected(std::move(text.error()));
        // The rest of the vector is discarded on return, so the match can be moved out of it.
        if (*text == short_name) return Result(std::move(definition));
    }
    return Result();
}

// Stands outside the unnamed namespace, unlike the errors for the other two definitions, so code
// in other files can return the same error.
TablesError derive_metadata_missing_error() { return TablesError::internal("Derive metadata definition not found"); }

} // namespace quarve::tables
