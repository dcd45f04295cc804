/*
 * Follows a chain of navigation steps from one element and records where each branch ends, and
 * also picks the columns of a table view. execute_chain runs the first step through
 * execute_navigation_step and calls itself with the remaining steps for the values found, so
 * outcomes are appended depth first, in the order of the values. The usage cache is handed down
 * unchanged through the whole walk. A step that does not fit an element becomes an outcome of its
 * own, while a failed model read is returned as an error and stops the walk.
 */
#include "modeler/tables/chain_execution.hpp"

#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/method_calls.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/object_text.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/column_reads.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/view_settings.hpp"

namespace quarve::tables {
namespace {

// Lists start as not truncated; execute_navigation_step sets the flag when it drops values.
step_result::Values values_of(std::vector<bridge::Element> elements) { return {std::move(elements), false}; }

std::vector<bridge::Element> clone_all(const std::vector<bridge::Element>& elements) {
    std::vector<bridge::Element> copies;
    // The extra slot is for the value that a Fan step appends to its copy of the path, which then
    // needs no second allocation.
    copies.reserve(elements.size() + 1);
    for (const bridge::Element& element : elements)
        copies.push_back(element.view().to_owned());
    return copies;
}

// Records the step's name, the Python class name and the element's name. Failing to read the class
// name only leads to the placeholder, but failing to read the element's name is returned as an
// error.
pyapi::PyResult<StepResult> not_applicable(bridge::ElementRef element, const ChainStep& step) {
    QUARVE_TABLES_TRY(label, bridge::element_name(element));
    pyapi::Borrowed type(reinterpret_cast<PyObject*>(Py_TYPE(element.object().get())));
    std::string type_name = "<unnamed class>";
    if (auto name = bridge::py_getattr(type, "__name__")) {
        if (auto text = bridge::to_text(*name)) type_name = std::move(*text);
    }
    return step_result::NotApplicable{step.name, std::move(type_name), std::move(label)};
}

// Keeps two cases apart: no list at all for an element that is not a requirement, which ends as
// not applicable, and an empty list for a requirement whose subject is None.
pyapi::PyResult<std::optional<std::vector<bridge::Element>>> subject_of(bridge::ElementRef element) {
    using Result = std::optional<std::vector<bridge::Element>>;
    if (!bridge::is_requirement_usage(element.object()) && !bridge::is_requirement_definition(element.object()))
        return Result();
    QUARVE_TABLES_TRY(subject, bridge::py_getattr(element.object(), "subject_parameter"));
    std::vector<bridge::Element> values;
    if (!pyapi::Borrowed(subject).is_none())
        values.push_back(bridge::expect_upcast(bridge::cast_into_element(std::move(subject))));
    return Result(std::move(values));
}

// Returns the metadata usages owned directly by the scope, not their definitions; the tag's name
// is compared with the name or short name of the definition.
pyapi::PyResult<std::vector<bridge::Element>> metadata_tags(bridge::NamespaceRef scope,
                                                            const step_params::MetadataTag& tag) {
    QUARVE_TABLES_TRY(owned, bridge::element_owned_elements(scope));
    QUARVE_TABLES_TRY(elements, bridge::collect_element_vec(owned.view()));
    std::vector<bridge::Element> found;
    for (bridge::Element& element : elements) {
        auto metadata = bridge::cast_metadata_usage_ref(element.object());
        if (!metadata) continue;
        QUARVE_TABLES_TRY(definition, bridge::metadata_usage_metadata_definition(*metadata));
        if (!definition) continue;
        auto name = tag.name_type == name_type::short_name ? bridge::element_short_name(definition->view())
                                                           : bridge::element_name(definition->view());
        // The reader is chosen by a condition and its result kept as it is, so the error has to be
        // passed on by hand here.
        if (!name) return std::unexpected(std::move(name.error()));
        // Moving the element must come last, since metadata was cast from the same object and is
        // used above.
        if (*name && **name == tag.name) found.push_back(std::move(element));
    }
    return found;
}

// An unset Navigation means that the step does not apply to this element; a set but empty one
// means that it applies and found nothing. The step's params must hold the alternative that
// belongs to its family, otherwise std::get throws.
pyapi::PyResult<Navigation> run_family(bridge::ElementRef element, const ChainStep& step, UsageCandidateCache& cache) {
    switch (step.family) {
    case CalculationFamily::Owner: {
        QUARVE_TABLES_TRY(owner, bridge::element_owner(element));
        std::vector<bridge::Element> values;
        if (owner) values.push_back(std::move(*owner));
        return Navigation(std::move(values));
    }
    case CalculationFamily::Subject: return subject_of(element);
    case CalculationFamily::Heritage:
        return navigate_heritage(element, std::get<step_params::Depth>(step.params).depth);
    case CalculationFamily::Definitions:
    case CalculationFamily::Specializations: {
        // Both families read explicit heritage and differ in which side they accept: Definitions
        // needs a usage and asks for its typings, Specializations needs a definition.
        bool typings = step.family == CalculationFamily::Definitions;
        auto type = bridge::cast_type_ref(element.object());
        bool applies = typings ? bridge::is_usage(element.object()) : bridge::is_definition(element.object());
        if (!applies || !type) return Navigation();
        QUARVE_TABLES_TRY(targets, explicit_heritage_targets(*type, typings));
        return Navigation(std::move(targets));
    }
    case CalculationFamily::Usage: {
        const auto& filter = std::get<step_params::UsageFilter>(step.params);
        // No name filter is passed here; NamedUsage makes the same call with one.
        return navigate_usages(element, filter.kind, filter.include_subtypes, std::nullopt, cache);
    }
    case CalculationFamily::NamedUsage: {
        const auto& filter = std::get<step_params::NamedUsageFilter>(step.params);
        return navigate_usages(element, filter.kind, filter.include_subtypes, NameFilter{filter.name, filter.name_type},
                               cache);
    }
    case CalculationFamily::RequirementConstraints:
        return navigate_requirement_constraints(element, std::get<step_params::ConstraintKind>(step.params).kind,
                                                cache);
    // This family applies to no element here, so such a step ends as not applicable.
    case CalculationFamily::UsageHTV: return Navigation();
    case CalculationFamily::MetadataUsageTag: {
        auto scope = bridge::cast_namespace_ref(element.object());
        if (!scope) return Navigation();
        QUARVE_TABLES_TRY(found, metadata_tags(*scope, std::get<step_params::MetadataTag>(step.params)));
        return Navigation(std::move(found));
    }
    }
    return Navigation();
}

// The families after which execute_chain checks whether a value is owned by something other than
// the element it was reached from.
bool usage_family(CalculationFamily family) {
    return family == CalculationFamily::Usage || family == CalculationFamily::NamedUsage ||
           family == CalculationFamily::RequirementConstraints;
}

// Outcomes are kept after the walk has returned, so a borrowed input is turned into an owned
// element before it is stored.
std::optional<bridge::Element> owned(std::optional<bridge::ElementRef> element) {
    if (!element) return std::nullopt;
    return element->to_owned();
}

} // namespace

// Runs one step and applies the First form to its result. Fan and List results are passed on
// whole.
pyapi::PyResult<StepResult> execute_navigation_step(bridge::ElementRef element, const ChainStep& step,
                                                    UsageCandidateCache& cache) {
    QUARVE_TABLES_TRY(values, run_family(element, step, cache));
    if (!values) return not_applicable(element, step);
    step_result::Values result = values_of(std::move(*values));
    // The flag is set only if something was really dropped: three values become the first one with
    // truncated true, while a single value stays as it is with truncated false.
    if (step.form == StepForm::First && result.elements.size() > 1) {
        result.elements.erase(result.elements.begin() + 1, result.elements.end());
        result.truncated = true;
    }
    return StepResult(std::move(result));
}

pyapi::PyResult<bool> is_owned_elsewhere(bridge::ElementRef element, bridge::ElementRef reference) {
    QUARVE_TABLES_TRY(owner, bridge::element_owner(element));
    // An element without an owner is not counted as owned elsewhere.
    if (!owner) return false;
    // The same object is the same element: its id need not be asked for again, once per result.
    if (owner->object().get() == reference.object().get()) return false;
    QUARVE_TABLES_TRY(owner_id, bridge::element_element_id(owner->view()));
    QUARVE_TABLES_TRY(reference_id, bridge::element_element_id(reference));
    // Two different Python objects may carry the same id, so the ids decide once the quick test on
    // the objects has failed.
    return owner_id != reference_id;
}

// Tells whether the element has a feature with the name a NamedUsage step looked for. The step's
// kind is not tested, so the answer can be true although the navigation found nothing. Steps of
// other families, and elements that are not types, give false.
TablesResult<bool> has_feature_named_by(bridge::ElementRef element, const ChainStep& step) {
    const auto* filter = std::get_if<step_params::NamedUsageFilter>(&step.params);
    if (step.family != CalculationFamily::NamedUsage || filter == nullptr) return false;
    QUARVE_TABLES_TRY(type, bridge::try_cast_type(element));
    if (!type) return false;
    QUARVE_TABLES_TRY(features_iterator, bridge::type_features(type->view()));
    QUARVE_TABLES_TRY(features, bridge::collect_feature_vec(features_iterator.view()));
    for (const bridge::Feature& feature : features) {
        bridge::ElementRef candidate = bridge::upcast_element_ref(feature.view());
        QUARVE_TABLES_TRY(name, filter->name_type == name_type::short_name ? bridge::element_short_name(candidate)
                                                                          : bridge::element_name(candidate));
        if (name && *name == filter->name) return true;
    }
    return false;
}

// The path holds the values chosen by the Fan steps so far, and input is the element from which
// the last step started. With an empty starting path and two Fan steps, where the first finds a
// and b, and the second finds a1 and a2 under a and b1 under b, the outcomes have the paths [a,
// a1], [a, a2] and [b, b1].
TablesResult<void> execute_chain(bridge::ElementRef element, std::span<const ChainStep> steps,
                                 const std::vector<bridge::Element>& path, bool truncated,
                                 std::optional<bridge::ElementRef> input, bool owned_elsewhere,
                                 UsageCandidateCache& cache, std::vector<ChainOutcome>& outcomes) {
    // Reached after a final Fan or First step, or at once for an empty chain; the element itself
    // is then the value. The fourth field is true because no steps are left, whereas outcomes that
    // stop early set it only if they stopped at the last step.
    if (steps.empty()) {
        std::vector<bridge::Element> values;
        values.push_back(element.to_owned());
        outcomes.push_back(
            {clone_all(path), step_result::Values{std::move(values), truncated}, owned(input), true, owned_elsewhere});
        return {};
    }
    const ChainStep& step = steps.front();
    QUARVE_TABLES_TRY(result, execute_navigation_step(element, step, cache));
    // Ends this branch only. The method still returns success, so the caller goes on with the
    // sibling values.
    if (std::holds_alternative<step_result::NotApplicable>(result)) {
        outcomes.push_back(
            {clone_all(path), std::move(result), element.to_owned(), steps.size() == 1, owned_elsewhere});
        return {};
    }
    auto& values = std::get<step_result::Values>(result);
    // Truncation sticks: once a First step has dropped values, the outcomes further down the
    // branch carry the flag as well.
    bool now_truncated = truncated || values.truncated;
    std::span<const ChainStep> rest = steps.subspan(1);
    // A List step puts its values into one outcome and leaves the path alone, so no later step
    // could continue from a single value; that is why it must be last. This comes before the test
    // for empty values, so an empty list also gives one outcome.
    if (step.form == StepForm::List) {
        if (!rest.empty())
            return std::unexpected(TablesError::internal("a List step was executed mid-chain; please contact support"));
        outcomes.push_back({clone_all(path), step_result::Values{std::move(values.elements), now_truncated},
                            element.to_owned(), true, owned_elsewhere});
        return {};
    }
    // A branch that finds nothing still leaves an outcome, even in the middle of the chain.
    // Whether a feature of that name exists is looked up only at the last step, which spares
    // intermediate steps the walk over the features.
    if (values.elements.empty()) {
        bool exists = false;
        if (steps.size() == 1) {
            QUARVE_TABLES_TRY(found, has_feature_named_by(element, step));
            exists = found;
        }
        outcomes.push_back({clone_all(path), step_result::Values{{}, now_truncated}, element.to_owned(),
                            steps.size() == 1, owned_elsewhere, exists});
        return {};
    }
    // The ownership check costs id reads for each value, so it runs only while the answer is open
    // and more steps follow. Once true, the flag stays true for the rest of the branch; the values
    // of a last step are not checked.
    bool check_owner = !owned_elsewhere && !rest.empty() && usage_family(step.family);
    for (const bridge::Element& value : values.elements) {
        bool child_flag = owned_elsewhere;
        if (check_owner) {
            QUARVE_TABLES_TRY(elsewhere, is_owned_elsewhere(value, element));
            child_flag = elsewhere;
        }
        if (step.form == StepForm::Fan) {
            // Each value gets its own copy of the path, so one branch cannot change the path of
            // the next.
            std::vector<bridge::Element> branch = clone_all(path);
            branch.push_back(value.view().to_owned());
            QUARVE_TABLES_TRY_VOID(
                execute_chain(value, rest, branch, now_truncated, element, child_flag, cache, outcomes));
        } else {
            QUARVE_TABLES_TRY_VOID(
                execute_chain(value, rest, path, now_truncated, element, child_flag, cache, outcomes));
            // A First step was already cut to one value, and its value does not join the path.
            break;
        }
    }
    return {};
}

// Collects the view's own columns in feature order, then removes the hierarchical column if
// another column specializes it.
TablesResult<std::vector<ColumnView>> collect_column_views(bridge::ViewUsageRef view,
                                                           const ViewDefinitions& definitions) {
    QUARVE_TABLES_TRY(column_views, table_view_column_views(definitions));
    QUARVE_TABLES_TRY(features, features_of(view));
    std::vector<ColumnView> columns;
    for (bridge::Feature& feature : features) {
        auto usage = bridge::cast_view_usage(feature.object());
        if (!usage) continue;
        QUARVE_TABLES_TRY(name, bridge::element_name(usage->view()));
        // Columns are returned as pairs with their name, so a view without one is left out.
        if (!name || name->empty()) continue;
        // If the definition of column views was not found, the test is skipped and each named view
        // usage counts as a column.
        if (column_views) {
            QUARVE_TABLES_TRY(specializes, type_specializes(usage->view(), column_views->view()));
            if (!specializes) continue;
        }
        columns.emplace_back(std::move(*name), std::move(*usage));
    }
    if (!definitions.hierarchical_column) return columns;

    bridge::ElementRef tree = definitions.hierarchical_column->view();
    QUARVE_TABLES_TRY(tree_id, bridge::element_element_id(tree));
    // Remembers which columns are the hierarchical one itself, so they can be dropped once a
    // replacement is known.
    std::vector<bool> is_tree(columns.size(), false);
    bool replaced = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        QUARVE_TABLES_TRY(id, bridge::element_element_id(columns[i].second.view()));
        is_tree[i] = id == tree_id;
        // The hierarchical column is not tested against itself, so it cannot count as its own
        // replacement. After a replacement is found only the id test goes on, because the column
        // to drop may come later in the list.
        if (is_tree[i] || replaced) continue;
        QUARVE_TABLES_TRY(specializes, type_specializes(columns[i].second.view(), tree));
        replaced = specializes;
    }
    // Without a replacement the hierarchical column stays. Otherwise, for columns T, A and B where
    // T is the hierarchical one and A specializes it, A and B are kept in that order.
    if (!replaced) return columns;
    std::vector<ColumnView> kept;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (!is_tree[i]) kept.push_back(std::move(columns[i]));
    return kept;
}

} // namespace quarve::tables
