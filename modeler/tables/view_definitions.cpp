/*
 * Locates the table and matrix view definitions in a model, sorts view usages into view types by
 * what they specialize, and picks the row, column and cell views out of a matrix view.
 * `find_view_definitions` comes first: its result feeds the classification, which accepts null and
 * then answers `General`, and `read_matrix_view_parts`, which needs it. Both rely on
 * `type_specializes`, which compares objects by identity, so a definition matches only when the
 * walk meets that very object. Errors are handed up unchanged, while absent definitions are an
 * ordinary empty result.
 */
#include "modeler/tables/view_definitions.hpp"

#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/member_lookups.hpp"
#include "modeler/bridge/model_queries.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/support_routines.hpp"

#include <fmt/format.h>

#include <initializer_list>

namespace quarve::tables {
namespace {

// These are compared with whole qualified names, so a package that shares only the last segment
// does not match.
constexpr std::string_view table_package_name = "QuarveViews::TableViewDefinitions";
constexpr std::string_view matrix_package_name = "QuarveViews::MatrixViewDefinitions";

// An element without a qualified name gives an empty optional, not an error. A name that is
// present is a Python object and is turned into text for comparison.
pyapi::PyResult<std::optional<std::string>> definition_qualified_name(bridge::ElementRef element) {
    auto name = bridge::element_qualified_name(element);
    if (!name) return std::unexpected(std::move(name.error()));
    if (!*name) return std::optional<std::string>();
    auto text = bridge::object_str((*name)->object());
    if (!text) return std::unexpected(std::move(text.error()));
    return std::optional<std::string>(std::move(*text));
}

// Goes from the element to its document and then to that document's URL, as text, so that two
// elements can be tested for sharing a document.
pyapi::PyResult<std::string> definition_document_url(bridge::ElementRef element) {
    auto document = bridge::element_document(element);
    if (!document) return std::unexpected(std::move(document.error()));
    auto url = bridge::document_url(document->view());
    if (!url) return std::unexpected(std::move(url.error()));
    return bridge::object_str(url->object());
}

struct DefinitionPackages {
    std::optional<bridge::Package> table;
    std::optional<bridge::Package> matrix;
};

pyapi::PyResult<DefinitionPackages> find_definition_packages(bridge::ModelRef model) {
    auto packages = bridge::model_packages(model);
    if (!packages) return std::unexpected(std::move(packages.error()));
    DefinitionPackages found;
    for (bridge::Package& package : *packages) {
        auto name = definition_qualified_name(package);
        if (!name) return std::unexpected(std::move(name.error()));
        // Unnamed packages cannot be either of the two and are passed over.
        if (!*name) continue;
        if (**name == table_package_name) {
            found.table = std::move(package);
        } else if (**name == matrix_package_name) {
            found.matrix = std::move(package);
        } else {
            continue;
        }
        // Ends the scan once both are held, so the names of the remaining packages are not read.
        if (found.table && found.matrix) break;
    }
    return found;
}

// One lookup for `read_members`. `scope` is borrowed and `into` points at a variable of the
// caller, so both must stay alive during the call.
struct MemberRead {
    bridge::NamespaceRef scope;
    const char* name;
    std::optional<bridge::Element>* into;
};

// Reads the members in order; false as soon as one is missing.
pyapi::PyResult<bool> read_members(std::initializer_list<MemberRead> reads) {
    for (const MemberRead& read : reads) {
        auto member = bridge::namespace_get_member(read.scope, read.name);
        if (!member) return std::unexpected(std::move(member.error()));
        // Outputs written before the missing member stay filled: if the second of two is absent,
        // the first is already set. Callers must look at the returned flag and not at the outputs.
        if (!*member) return false;
        *read.into = std::move(*member);
    }
    return true;
}

} // namespace

// Gives an error when a read fails, an empty optional when a package or a required member is
// absent, and otherwise the full set. `hierarchicalColumn` is the one member that may be absent
// from a full set.
pyapi::PyResult<std::optional<ViewDefinitions>> find_view_definitions(bridge::ModelRef model) {
    using Result = std::optional<ViewDefinitions>;
    auto packages = find_definition_packages(model);
    if (!packages) return std::unexpected(std::move(packages.error()));
    if (!packages->table || !packages->matrix) return Result();
    // Both views borrow from `packages`, which has to stay alive and unmoved until the last member
    // is read.
    bridge::NamespaceRef table_package = packages->table->view();
    bridge::NamespaceRef matrix_package = packages->matrix->view();

    std::optional<bridge::Element> table, hierarchical, matrix, editable, connection, allocation, requirement, row,
        column, cell, hierarchical_column;
    auto complete =
        read_members({{table_package, "TableView", &table}, {table_package, "HierarchicalTableView", &hierarchical}});
    if (!complete) return std::unexpected(std::move(complete.error()));
    if (!*complete) return Result();

    // If this definition is not a namespace, the column is simply left empty; for `MatrixView`
    // below, the same case is an error.
    auto hierarchical_namespace = bridge::try_cast_namespace(*hierarchical);
    if (!hierarchical_namespace) return std::unexpected(std::move(hierarchical_namespace.error()));
    if (*hierarchical_namespace) {
        auto member = bridge::namespace_get_member((*hierarchical_namespace)->view(), "hierarchicalColumn");
        if (!member) return std::unexpected(std::move(member.error()));
        // The lookup may itself have found nothing, and that empty value is carried into the
        // result as it is.
        hierarchical_column = std::move(*member);
    }

    complete = read_members({{matrix_package, "MatrixView", &matrix},
                             {matrix_package, "EditableMatrixView", &editable},
                             {matrix_package, "ConnectionMatrixView", &connection},
                             {matrix_package, "AllocationMatrixView", &allocation},
                             {matrix_package, "RequirementMatrixView", &requirement}});
    if (!complete) return std::unexpected(std::move(complete.error()));
    if (!*complete) return Result();

    // The row, column and cell views are members of `MatrixView`, not of its package, so it is
    // needed as a namespace. The cast works on a new reference because `matrix` itself is moved
    // into the result later.
    auto matrix_namespace = bridge::or_type_error(bridge::cast_into_namespace(matrix->new_ref()));
    if (!matrix_namespace) return std::unexpected(std::move(matrix_namespace.error()));
    bridge::NamespaceRef matrix_scope = matrix_namespace->view();
    complete = read_members(
        {{matrix_scope, "rowView", &row}, {matrix_scope, "columnView", &column}, {matrix_scope, "cellView", &cell}});
    if (!complete) return std::unexpected(std::move(complete.error()));
    if (!*complete) return Result();

    // Must be read before `table` is moved from below. `classify_view_usage` uses this URL to
    // leave out views that belong to the definitions' own document.
    auto library_url = definition_document_url(*table);
    if (!library_url) return std::unexpected(std::move(library_url.error()));
    // The ten members dereferenced here are present because all three `read_members` calls
    // returned true. `hierarchical_column` is moved as an optional since nothing guarantees it.
    return Result(ViewDefinitions{
        .library_url = std::move(*library_url),
        .table_view = std::move(*table),
        .hierarchical_table_view = std::move(*hierarchical),
        .matrix_view = std::move(*matrix),
        .editable_matrix_view = std::move(*editable),
        .connection_matrix_view = std::move(*connection),
        .allocation_matrix_view = std::move(*allocation),
        .requirement_matrix_view = std::move(*requirement),
        .row_view = std::move(*row),
        .column_view = std::move(*column),
        .cell_view = std::move(*cell),
        .hierarchical_column = std::move(hierarchical_column),
    });
}

// Walks the general types depth first with an explicit stack. The starting type is not compared
// with `target`, so a type does not count as specializing itself unless a cycle leads back to it.
pyapi::PyResult<bool> type_specializes(bridge::TypeRef type, bridge::ElementRef target) {
    std::vector<bridge::Type> stack;
    stack.push_back(type.to_owned());
    IdentitySet visited;
    while (!stack.empty()) {
        bridge::Type current = std::move(stack.back());
        stack.pop_back();
        // A type reached by two routes is expanded once, which also ends the walk on cyclic
        // specializations.
        if (!visited.insert(current.object())) continue;
        auto general = heritage_types(current);
        if (!general) return std::unexpected(std::move(general.error()));
        for (bridge::Type& next : *general) {
            // Tested before the library check, so a target inside the standard library is still
            // found when a type outside it specializes it directly.
            if (next.object().is(target.object())) return true;
            auto library = is_standard_library_element(next);
            if (!library) return std::unexpected(std::move(library.error()));
            // Standard library types are not expanded: a target that can be reached only through
            // one of them gives false.
            if (!*library) stack.push_back(std::move(next));
        }
    }
    return false;
}

TablesResult<ViewType> view_type_from_definitions(bridge::TypeRef type, const ViewDefinitions* definitions) {
    // Without the definitions there is nothing to compare with, so every view counts as general.
    if (definitions == nullptr) return ViewType::General;
    // A view that reaches both an editable and a plain matrix is editable, one that reaches both
    // a hierarchical and a plain table is hierarchical: the narrower definition is tried first.
    const std::pair<const bridge::Element*, ViewType> tests[] = {
        {&definitions->editable_matrix_view, ViewType::EditableMatrix},
        {&definitions->hierarchical_table_view, ViewType::HierarchicalTable},
        {&definitions->matrix_view, ViewType::Matrix},
        {&definitions->table_view, ViewType::Table},
    };
    // The first definition reached decides. A view that reaches only `MatrixView` fails the first
    // two tests and returns `Matrix` at the third, so reordering the array changes results.
    for (const auto& [definition, kind] : tests) {
        auto reached = type_specializes(type, *definition);
        if (!reached) return std::unexpected(std::move(reached.error()));
        if (*reached) return kind;
    }
    return ViewType::General;
}

// An empty result means the usage is not listed as a view of its own, whereas `General` is a
// listed view that reaches none of the four tested definitions. The exclusions run first, so
// specializations are walked only for usages that remain.
TablesResult<std::optional<ViewType>> classify_view_usage(bridge::ViewUsageRef usage,
                                                          const ViewDefinitions* definitions) {
    using Result = std::optional<ViewType>;
    auto node = bridge::element_cst_node(usage);
    if (!node) return std::unexpected(std::move(node.error()));
    // A usage without a syntax node is left out.
    if (!*node) return Result();
    auto library = is_standard_library_element(usage);
    if (!library) return std::unexpected(std::move(library.error()));
    if (*library) return Result();
    if (definitions != nullptr) {
        auto url = definition_document_url(usage);
        if (!url) return std::unexpected(std::move(url.error()));
        // Views in the same document as `TableView` belong to the definitions themselves. The test
        // is skipped when no definitions were found, as there is then no URL to compare.
        if (*url == definitions->library_url) return Result();
    }
    auto owning_type = bridge::feature_owning_type(usage);
    if (!owning_type) return std::unexpected(std::move(owning_type.error()));
    // A view owned by another view usage or by a view definition is a part of it, like the
    // `rowView` of a matrix, and is not listed separately. A usage with no owning type passes.
    if (*owning_type) {
        auto in_view = bridge::try_cast_view_usage(**owning_type);
        if (!in_view) return std::unexpected(std::move(in_view.error()));
        if (*in_view) return Result();
        auto in_definition = bridge::try_cast_view_definition(**owning_type);
        if (!in_definition) return std::unexpected(std::move(in_definition.error()));
        if (*in_definition) return Result();
    }
    auto kind = view_type_from_definitions(expect_type_upcast(bridge::cast_type_ref(usage.object())), definitions);
    if (!kind) return std::unexpected(std::move(kind.error()));
    return Result(*kind);
}

TablesResult<std::vector<ListedView>> enumerate_views(bridge::ModelRef model) {
    auto definitions = find_view_definitions(model);
    if (!definitions) return std::unexpected(std::move(definitions.error()));
    // Points into `definitions`, which therefore has to live until the loop below is done. Null
    // stands for a model without the definitions.
    const ViewDefinitions* found = *definitions ? &**definitions : nullptr;
    auto usages = bridge::model_view_usages(model);
    if (!usages) return std::unexpected(std::move(usages.error()));
    std::vector<ListedView> views;
    for (bridge::ViewUsage& usage : *usages) {
        auto kind = classify_view_usage(usage, found);
        if (!kind) return std::unexpected(std::move(kind.error()));
        // The list keeps the model's order. The usage is moved only here, after its classification
        // has finished with it.
        if (*kind) views.emplace_back(std::move(usage), **kind);
    }
    return views;
}

// Compares the text of each view's path with `view_path` exactly and returns the first match. It
// does not classify, so it can also find views that `enumerate_views` leaves out.
pyapi::PyResult<std::optional<bridge::ViewUsage>> find_view_by_path(bridge::ModelRef model,
                                                                    std::string_view view_path) {
    using Result = std::optional<bridge::ViewUsage>;
    auto usages = bridge::model_view_usages(model);
    if (!usages) return std::unexpected(std::move(usages.error()));
    for (bridge::ViewUsage& usage : *usages) {
        auto path = bridge::element_path(bridge::upcast_element_ref(usage.view()));
        if (!path) return std::unexpected(std::move(path.error()));
        auto text = bridge::object_str(path->object());
        if (!text) return std::unexpected(std::move(text.error()));
        if (*text == view_path) return Result(std::move(usage));
    }
    return Result();
}

namespace {

// The body elements of the view, then those of its inherited features that are view usages.
pyapi::PyResult<std::vector<bridge::Element>> matrix_candidates(bridge::ViewUsageRef view) {
    // The view's own elements go first, so in `read_matrix_view_parts` they claim a slot before an
    // inherited view can.
    auto candidates = body_elements(view);
    if (!candidates) return std::unexpected(std::move(candidates.error()));
    auto inherited = bridge::type_inherited_features(view);
    if (!inherited) return std::unexpected(std::move(inherited.error()));
    auto features = bridge::collect_feature_vec(inherited->view());
    if (!features) return std::unexpected(std::move(features.error()));
    for (bridge::Feature& feature : *features) {
        auto view_usage = bridge::try_cast_view_usage(feature);
        if (!view_usage) return std::unexpected(std::move(view_usage.error()));
        // Inherited features are filtered here, but body elements of other classes stay in the
        // list and are skipped by the reader.
        if (*view_usage) candidates->push_back(bridge::upcast_into_element(std::move(**view_usage)));
    }
    return candidates;
}

// One part a matrix needs. `child_name` serves the error message, while `definition_name` is what
// candidates are compared with; `definition` borrows from the `ViewDefinitions` passed in.
struct MatrixSlot {
    const char* child_name;
    const bridge::Element* definition;
    std::optional<std::string> definition_name;
    std::optional<bridge::ViewUsage> filled;
};

} // namespace

// Gathers the candidates, lets each one fill at most one of three slots, and fails if a slot stays
// empty. `label` appears only in the error message.
TablesResult<MatrixViewParts> read_matrix_view_parts(bridge::ViewUsageRef view, std::string_view label,
                                                     const ViewDefinitions& definitions) {
    auto candidates = matrix_candidates(view);
    if (!candidates) return std::unexpected(std::move(candidates.error()));
    MatrixSlot slots[] = {{"rowView", &definitions.row_view, {}, {}},
                          {"columnView", &definitions.column_view, {}, {}},
                          {"cellView", &definitions.cell_view, {}, {}}};
    // The definitions' names are read once here, not again for each candidate.
    for (MatrixSlot& slot : slots) {
        auto name = bridge::element_name(*slot.definition);
        if (!name) return std::unexpected(std::move(name.error()));
        slot.definition_name = std::move(*name);
    }
    IdentitySet seen;
    for (bridge::Element& candidate : *candidates) {
        if (!bridge::is_view_usage(candidate.object())) continue;
        // Skips an object that was already handled, so one view occurring twice among the
        // candidates cannot fill two slots.
        if (!seen.insert(candidate.object())) continue;
        bool specializes[3] = {false, false, false};
        auto as_type = bridge::try_cast_type(candidate);
        if (!as_type) return std::unexpected(std::move(as_type.error()));
        if (*as_type) {
            // All three tests are made before a slot is chosen, so an error in any of them fails
            // the whole read, even if an earlier slot would have matched.
            for (std::size_t i = 0; i < 3; ++i) {
                auto reached = type_specializes(**as_type, *slots[i].definition);
                if (!reached) return std::unexpected(std::move(reached.error()));
                specializes[i] = *reached;
            }
        }
        auto own_name = bridge::element_name(candidate);
        if (!own_name) return std::unexpected(std::move(own_name.error()));
        // A candidate fills the first free slot it qualifies for, and only that one.
        for (std::size_t i = 0; i < 3; ++i) {
            MatrixSlot& slot = slots[i];
            // Having the definition's name is enough, even without specializing it. When either
            // name is absent, only specialization counts.
            bool named_alike = *own_name && slot.definition_name && **own_name == *slot.definition_name;
            // With two candidates that each specialize only the row view, the first fills slot 0.
            // The second finds it taken, qualifies for neither other slot and is dropped.
            if (slot.filled || !(specializes[i] || named_alike)) continue;
            slot.filled = bridge::expect_upcast(bridge::cast_into_view_usage(candidate.new_ref()));
            break;
        }
    }
    // The first empty slot in array order is reported: if row and cell are both missing, the
    // message names `rowView`.
    for (const MatrixSlot& slot : slots) {
        if (!slot.filled) {
            return std::unexpected(
                TablesError::internal(fmt::format("MatrixView {} missing {} child", label, slot.child_name)));
        }
    }
    // The indices follow the order of the `slots` array, so the two must be changed together.
    return MatrixViewParts{std::move(*slots[0].filled), std::move(*slots[1].filled), std::move(*slots[2].filled)};
}

} // namespace quarve::tables
