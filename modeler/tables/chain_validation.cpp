/*
 * Turns the expression bound to a column into a flat list of navigation steps, or into a message
 * saying why it cannot. The column's feature is looked up first, then its value is flattened
 * recursively into calls and the order of those calls is checked, and compiling the steps
 * afterwards reads each call's parameters. Calls are stored innermost first, so index order is the
 * order in which the steps run. Failures travel on two levels: a Python error is the error of the
 * outer result, while a mistake in the column's notation is a string inside `ProblemOr`.
 */
#include "modeler/tables/chain_validation.hpp"

#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/method_calls.hpp"
#include "modeler/bridge/mirrored_enums.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "modeler/tables/column_reads.hpp"
#include "modeler/tables/expose_filter.hpp"
#include "modeler/tables/result_try.hpp"
#include "modeler/tables/view_definitions.hpp"

#include <fmt/format.h>

namespace quarve::tables {
namespace {

template <class T>
pyapi::PyResult<ProblemOr<T>> problem(std::string text) {
    // The inner expected is built explicitly so that the text lands in the column-level layer. The
    // outer result still counts as a success, and callers have to test both layers.
    return ProblemOr<T>(std::unexpected(std::move(text)));
}

// Serves calculation calls and operator expressions alike, since an operator expression is an
// invocation whose arguments are its operands. For a calculation call the navigation input is
// still among the arguments returned here.
pyapi::PyResult<std::vector<bridge::Expression>> invocation_arguments(bridge::InvocationExpressionRef invocation) {
    QUARVE_TABLES_TRY(arguments, bridge::invocation_expression_arguments(invocation));
    return bridge::vec_from_sequence<bridge::kinds::Wrapper<bridge::Expression>>(arguments.object());
}

// The literal argument readers: nothing when the argument is not a literal of that kind.
pyapi::PyResult<std::optional<std::string>> read_string_literal_param(bridge::ExpressionRef argument) {
    if (!bridge::is_literal_string(argument.object())) return std::nullopt;
    QUARVE_TABLES_TRY(value, bridge::py_getattr(argument.object(), "value"));
    QUARVE_TABLES_TRY(text, bridge::to_text(value));
    return std::optional<std::string>(std::move(text));
}

pyapi::PyResult<std::optional<bool>> read_boolean_literal_param(bridge::ExpressionRef argument) {
    if (!bridge::is_literal_boolean(argument.object())) return std::nullopt;
    QUARVE_TABLES_TRY(value, bridge::py_getattr(argument.object(), "value"));
    QUARVE_TABLES_TRY(flag, bridge::to_bool(value));
    return std::optional<bool>(flag);
}

pyapi::PyResult<std::optional<std::int64_t>> literal_integer(bridge::ExpressionRef argument) {
    auto literal = bridge::cast_literal_integer_ref(argument.object());
    if (!literal) return std::nullopt;
    QUARVE_TABLES_TRY(value, bridge::literal_integer_value(*literal));
    return std::optional<std::int64_t>(value);
}

// An integer literal, or a unary minus applied to one.
pyapi::PyResult<std::optional<std::int64_t>> read_depth_literal(bridge::ExpressionRef argument) {
    // The operator case is tried first because a negative depth is not a literal in the model:
    // `-1` arrives as a minus operator over the literal `1` and is folded back to -1 here.
    auto operation = bridge::cast_operator_expression_ref(argument.object());
    if (!operation) return literal_integer(argument);
    QUARVE_TABLES_TRY(raw_operator, bridge::py_getattr(argument.object(), "operator"));
    QUARVE_TABLES_TRY(kind, bridge::enum_from_py<bridge::Operator>(raw_operator));
    if (kind != bridge::Operator::Minus) return std::nullopt;
    QUARVE_TABLES_TRY(operands, invocation_arguments(*operation));
    // A minus with two operands is a subtraction. `3 - 1` is therefore refused rather than
    // evaluated, and the caller reports that an integer literal is needed.
    if (operands.size() != 1) return std::nullopt;
    QUARVE_TABLES_TRY(value, literal_integer(operands[0].view()));
    if (!value) return std::nullopt;
    return std::optional<std::int64_t>(-*value);
}

// The index of the enumeration member the argument refers to, through the vocabulary's map.
pyapi::PyResult<std::optional<std::uint8_t>> member_index(bridge::ExpressionRef argument,
                                                          const ElementIdMap<std::uint8_t>& members) {
    // The member is matched by the id of the element the reference resolves to, so an alias or a
    // shorter qualified name works as long as it resolves to the same member. An argument that is
    // no reference and a reference to some other element both give nothing, and callers report the
    // two alike.
    QUARVE_TABLES_TRY(referenced, referenced_feature(argument));
    if (!referenced) return std::nullopt;
    auto found = members.find(referenced->id);
    if (found == members.end()) return std::nullopt;
    return std::optional<std::uint8_t>(found->second);
}

pyapi::PyResult<ProblemOr<std::uint8_t>>
read_usage_kind_param(bridge::ExpressionRef argument, const ChainVocabulary& vocabulary, const std::string& step) {
    QUARVE_TABLES_TRY(index, member_index(argument, vocabulary.usage_kinds));
    if (index) return *index;
    return problem<std::uint8_t>(
        fmt::format("`{}`'s `kind` must be a `UsageKind` member reference (e.g. `UsageKind::portUsage`)", step));
}

pyapi::PyResult<ProblemOr<std::uint8_t>>
read_name_type_param(bridge::ExpressionRef argument, const ChainVocabulary& vocabulary, const std::string& step) {
    QUARVE_TABLES_TRY(index, member_index(argument, vocabulary.name_types));
    if (index) return *index;
    return problem<std::uint8_t>(
        fmt::format("`{}`'s `nameType` must be a `NameType` member reference (e.g. `NameType::shortName`)", step));
}

pyapi::PyResult<ProblemOr<bool>> read_include_subtypes(bridge::ExpressionRef argument, const std::string& step) {
    QUARVE_TABLES_TRY(flag, read_boolean_literal_param(argument));
    // This tests whether a literal was read, not its value: a literal `false` passes the test and
    // is returned as false.
    if (flag) return *flag;
    return problem<bool>(fmt::format("`{}`'s `includeSubtypes` must be a boolean literal (`true` or `false`)", step));
}

// `what` finishes the empty-name message: what the name fails to name.
pyapi::PyResult<ProblemOr<std::string>> read_name(bridge::ExpressionRef argument, const std::string& step,
                                                  std::string_view what) {
    QUARVE_TABLES_TRY(text, read_string_literal_param(argument));
    if (!text) return problem<std::string>(fmt::format("`{}`'s `name` must be a string literal", step));
    // An empty name is refused here, at the time the column is read, so that the user gets a
    // message instead of a step that looks for a feature or metadata definition named "".
    if (text->empty())
        return problem<std::string>(
            fmt::format("`{}`'s `name` must not be empty \u2014 no {} is named \"\"", step, what));
    return std::move(*text);
}

pyapi::PyResult<ProblemOr<std::int64_t>> read_depth(bridge::ExpressionRef argument, const std::string& step) {
    QUARVE_TABLES_TRY(depth, read_depth_literal(argument));
    if (!depth) return problem<std::int64_t>(fmt::format("`{}`'s `depth` must be an integer literal", step));
    // Zero and anything below -1 are refused, which keeps the rule of `step_params::Depth`: 1 and
    // 3 pass, -1 passes as unbounded, 0 and -2 become a problem.
    if (*depth != -1 && *depth < 1)
        return problem<std::int64_t>(
            fmt::format("`{}`'s `depth` must be -1 (unbounded) or a positive number of levels, not {}", step, *depth));
    return *depth;
}

// Propagates a Python error or a problem of a parameter read, else binds its value.
#define QUARVE_CHAIN_PARAM(name, expression)                                                                           \
    auto name##_read = (expression);                                                                                   \
    if (!name##_read) return std::unexpected(std::move(name##_read.error()));                                          \
    if (!name##_read->has_value()) return problem<ChainStep>(std::move(name##_read->error()));                         \
    auto name = std::move(name##_read->value())

// A name and a name type, shared by the named-usage and metadata-tag families; the count was
// checked to be at least 2 unless `n` is 0 or 1, which get their own messages.
struct NameAndType {
    std::string name;
    std::uint8_t name_type;
};

// Reads the first two arguments and ignores any after them; the caller has already limited the
// count and reads the rest itself. The name is judged before the missing `nameType`, so a call
// with one faulty argument reports the name first.
pyapi::PyResult<ProblemOr<NameAndType>> read_name_and_type(const ChainCall& call, const ChainVocabulary& vocabulary,
                                                           const std::string& step, std::string_view what) {
    const auto& arguments = call.arguments;
    if (arguments.empty()) return problem<NameAndType>(fmt::format("`{}` requires a `name` parameter", step));
    QUARVE_TABLES_TRY(name, read_name(arguments[0].view(), step, what));
    if (!name) return problem<NameAndType>(std::move(name.error()));
    if (arguments.size() == 1)
        return problem<NameAndType>(fmt::format(
            "`{}` requires a `nameType` parameter after `name` (`NameType::name` or `NameType::shortName`)", step));
    QUARVE_TABLES_TRY(name_type, read_name_type_param(arguments[1].view(), vocabulary, step));
    if (!name_type) return problem<NameAndType>(std::move(name_type.error()));
    return NameAndType{std::move(*name), *name_type};
}

// The description has to read on from "takes": for `Owner` with two extra arguments the text is
// "`Owner` takes no parameters, but is given 2 parameters".
std::string count_message(const std::string& step, std::string_view description, std::size_t n) {
    return fmt::format("`{}` takes {}, but is given {} parameters", step, description, n);
}

} // namespace

std::string representation_deprecation_note(std::optional<std::string_view> member) {
    // Without a member the placeholder `<member>` fills both places, so the note still shows the
    // notation to use.
    std::string_view name = member.value_or("<member>");
    return fmt::format("`featureRepresentation = ColRep::{}` will be deprecated \u2014 use subsetting instead: "
                       "`featureRepresentation :> ColRep::{}`.",
                       name, name);
}

// Nothing is returned for an element that is not in the vocabulary, even if it carries the name of
// a library calculation, because the lookup goes by element id.
pyapi::PyResult<std::optional<CalculationEntry>> lookup_chain_calculation(bridge::ElementRef calculation,
                                                                          const ChainVocabulary& vocabulary) {
    QUARVE_TABLES_TRY(id, bridge::element_element_id(calculation));
    auto found = vocabulary.calculations.find(id);
    if (found == vocabulary.calculations.end()) return std::nullopt;
    return std::optional<CalculationEntry>(found->second);
}

pyapi::PyResult<bool> feature_is_or_specializes(bridge::FeatureRef feature, bridge::ElementRef target) {
    // Identity is tested first so that the target itself counts, whatever `type_specializes`
    // answers for a feature compared with itself.
    if (feature.object().is(target.object())) return true;
    return type_specializes(feature, target);
}

// Sorts an expression into a call, a named ref with a value, the anchor where a chain starts, or
// none of these. It looks at one level and does not descend, and it does not check that a call
// names a library calculation; `validate_chain_structure` does both.
pyapi::PyResult<ChainNode> classify_chain_node(bridge::ExpressionRef expression, const ChainVocabulary& vocabulary) {
    // An operator expression is an invocation too, but never a chain call.
    if (bridge::is_operator_expression(expression.object())) return chain_node::NotANode{};
    if (auto invocation = bridge::cast_invocation_expression(expression.object()))
        return chain_node::Call{std::move(*invocation)};
    auto reference = bridge::cast_feature_reference_expression_ref(expression.object());
    if (!reference) return chain_node::NotANode{};
    QUARVE_TABLES_TRY(referent, bridge::feature_reference_expression_referent(*reference));
    if (!referent) return chain_node::NotANode{};
    // The value is looked at before the anchor test. A ref that specializes `baseViewElement` but
    // has a value of its own is thus a named ref to expand, and a feature without a value is an
    // anchor or nothing.
    QUARVE_TABLES_TRY(value, bridge::feature_feature_value_expression(referent->view()));
    if (value) return chain_node::NamedRef{std::move(*referent), std::move(*value)};
    QUARVE_TABLES_TRY(anchor, feature_is_or_specializes(referent->view(), vocabulary.base_view_element.view()));
    if (anchor) return chain_node::Anchor{std::move(*referent)};
    return chain_node::NotANode{};
}

// Used in messages raised before the call's type has been checked, so an unresolved type gets a
// placeholder instead of an error.
pyapi::PyResult<std::string> calculation_display_name(bridge::InvocationExpressionRef invocation) {
    QUARVE_TABLES_TRY(type, bridge::instantiation_expression_instantiated_type(invocation));
    if (!type) return std::string("<unresolved step>");
    return element_display_name(type->view());
}

// Walks from the outermost expression down to the anchor and returns the anchor; the calls met on
// the way are appended to `calls` as the recursion unwinds. `expanding` is the named ref whose
// value `expression` directly is, and is empty everywhere else. With `myRef =
// UsageFan(baseViewElement)` and a column bound to `Owner(myRef)`, the result is `UsageFan` with
// ref `myRef`, then `Owner` without a ref. On a problem `calls` may already hold some entries, so
// the caller must drop it.
pyapi::PyResult<ProblemOr<bridge::Feature>> validate_chain_structure(bridge::ExpressionRef expression,
                                                                     std::optional<bridge::FeatureRef> expanding,
                                                                     const ChainVocabulary& vocabulary, int depth,
                                                                     std::vector<ChainCall>& calls,
                                                                     ElementIdSet& visited) {
    using Anchor = bridge::Feature;
    // Both a nested call and the expansion of a named ref add one level, so the limit bounds the
    // recursion itself and not just the number of steps. A depth equal to `max_chain_depth` is
    // still accepted.
    if (depth > max_chain_depth)
        return problem<Anchor>(fmt::format(
            "this column's navigation chain nests more than {} steps deep; real chains are a handful of steps, so "
            "look for a generated or accidentally repeated expression",
            max_chain_depth));
    QUARVE_TABLES_TRY(node, classify_chain_node(expression, vocabulary));

    if (std::holds_alternative<chain_node::NotANode>(node)) {
        // If the expression refers to a feature, the message can name it, which helps when a model
        // element was put where a chain has to start. Everything else, such as an operator
        // expression, gets the general text.
        QUARVE_TABLES_TRY(referenced, referenced_feature(expression));
        if (referenced) {
            QUARVE_TABLES_TRY(name, element_display_name(referenced->referent.view()));
            return problem<Anchor>(fmt::format(
                "`{}` cannot appear in a column's navigation chain: a chain is a function applied to each row, so it "
                "starts from `baseViewElement` \u2014 the element that survived expose + filter \u2014 or from a named "
                "view-level ref, never from an element of the model",
                name));
        }
        return problem<Anchor>("a column's navigation chain may only contain calls to the QuarveViews calculations "
                               "and references to named view-level refs, starting from `baseViewElement`");
    }

    if (!std::holds_alternative<chain_node::Call>(node)) {
        const bridge::Feature& referenced = std::holds_alternative<chain_node::Anchor>(node)
                                                ? std::get<chain_node::Anchor>(node).feature
                                                : std::get<chain_node::NamedRef>(node).ref;
        // The value of a named ref has to be a call. `a = b` and `a = baseViewElement` both end
        // here, since such a ref adds no step and the user can refer to the target directly.
        if (expanding) {
            QUARVE_TABLES_TRY(ref_name, element_display_name(*expanding));
            QUARVE_TABLES_TRY(name, element_display_name(referenced.view()));
            return problem<Anchor>(
                fmt::format("`{}` only renames `{}`. Reference `{}` directly instead.", ref_name, name, name));
        }
        if (auto* anchor = std::get_if<chain_node::Anchor>(&node)) return ProblemOr<Anchor>(std::move(anchor->feature));
        auto& named = std::get<chain_node::NamedRef>(node);
        QUARVE_TABLES_TRY(id, bridge::element_element_id(named.ref.view()));
        // The id is recorded before the ref is expanded. With `a = Owner(b)` and `b = Owner(a)`,
        // starting from `a` records `a`, then `b`, then meets `a` again and stops. A set is enough
        // because each call has a single input, so a chain never branches and a second meeting
        // means a cycle.
        if (!visited.insert(id).second) {
            QUARVE_TABLES_TRY(name, element_display_name(named.ref.view()));
            return problem<Anchor>(fmt::format("`{}` refers to itself through its navigation chain", name));
        }
        return validate_chain_structure(named.value.view(), named.ref.view(), vocabulary, depth + 1, calls, visited);
    }

    bridge::InvocationExpressionRef invocation = std::get<chain_node::Call>(node).invocation.view();
    QUARVE_TABLES_TRY(arguments, invocation_arguments(invocation));
    std::vector<bridge::Expression> literals;
    std::optional<bridge::Expression> input;
    // Arguments are told apart by what they are, not by position. The one that is a call, a named
    // ref or the anchor becomes the input wherever it stands; the others keep their relative
    // order, which the parameter checks rely on.
    for (bridge::Expression& argument : arguments) {
        QUARVE_TABLES_TRY(kind, classify_chain_node(argument.view(), vocabulary));
        if (std::holds_alternative<chain_node::NotANode>(kind)) {
            literals.push_back(std::move(argument));
            continue;
        }
        if (input) {
            QUARVE_TABLES_TRY(name, calculation_display_name(invocation));
            return problem<Anchor>(fmt::format("`{}` is given more than one navigation input; a step takes exactly "
                                               "one, and its remaining arguments must be literals or enumeration "
                                               "references",
                                               name));
        }
        input = std::move(argument);
    }
    if (!input) {
        QUARVE_TABLES_TRY(name, calculation_display_name(invocation));
        return problem<Anchor>(fmt::format("`{}` is given no navigation input; a step's input is either "
                                           "`baseViewElement`, a named view-level ref, or another step's call",
                                           name));
    }
    // The input is handled before this call is looked up, which puts inner calls into `calls`
    // first and reports the innermost problem first. No ref is passed on, because the input is an
    // argument and not itself the value of a named ref.
    QUARVE_TABLES_TRY(anchor,
                      validate_chain_structure(input->view(), std::nullopt, vocabulary, depth + 1, calls, visited));
    if (!anchor) return std::move(anchor);

    QUARVE_TABLES_TRY(type, bridge::instantiation_expression_instantiated_type(invocation));
    if (!type)
        return problem<Anchor>("a column's navigation chain contains a call that does not resolve to a QuarveViews "
                               "calculation");
    QUARVE_TABLES_TRY(name, element_name_texts(type->view()));
    QUARVE_TABLES_TRY(entry, lookup_chain_calculation(type->view(), vocabulary));
    if (!entry)
        return problem<Anchor>(fmt::format(
            "`{}` is not a QuarveViews chain calculation supported by this version of Quarve; a column's navigation "
            "chain may only call the concrete navigation calculations defined in QuarveViews",
            name.value_or("<anonymous>")));
    // `expanding` is set when this call is the whole value of a named ref. A `Fan` written
    // directly as the column's value or nested inside another call therefore fails here, while one
    // reached through a ref passes.
    if (entry->form == StepForm::Fan && !expanding)
        return problem<Anchor>(fmt::format(
            "`{}` fans rows out, so it must be the outermost call of a named view-level ref: declare one (e.g. "
            "`myRef = {}(\u2026);`), then bind the column with `:>> columnFeature = myRef` (or chain further steps "
            "from `myRef`).",
            name.value_or("<anonymous>"), name.value_or("step")));

    std::optional<bridge::Feature> ref;
    if (expanding) ref = expanding->to_owned();
    // `type` and `name` are moved from here, so the messages that need them have to come earlier.
    calls.push_back({std::move(literals), std::move(name), bridge::upcast_into_element(std::move(type).value()),
                     std::move(ref), entry->form, entry->family});
    return std::move(anchor);
}

// Checks the parameter count for the call's family and reads the literals into the matching
// alternative of `StepParams`. The count leaves out the navigation input:
// `HeritageList(baseViewElement, 2)` has one parameter and gives `Depth{2}`.
pyapi::PyResult<ProblemOr<ChainStep>> check_chain_call_arity(const ChainCall& call, const ChainVocabulary& vocabulary) {
    ChainStep step{call.name.value_or("<anonymous>"), step_params::None{}, call.form, call.family};
    // Refers into `step`, so `step` must not be moved before the last message that uses the name
    // has been built.
    const std::string& name = step.name;
    const auto& arguments = call.arguments;
    const std::size_t n = arguments.size();
    auto count_problem = [&](std::string_view description) {
        return problem<ChainStep>(count_message(name, description, n));
    };

    switch (call.family) {
    case CalculationFamily::Owner:
    case CalculationFamily::Subject:
    case CalculationFamily::Definitions:
    case CalculationFamily::Specializations:
    case CalculationFamily::UsageHTV:
        if (n != 0) return count_problem("no parameters");
        break;
    case CalculationFamily::Heritage:
        // The `First` form takes no depth and looks one level up. The other two forms accept a
        // depth and are unbounded when it is left out.
        if (call.form == StepForm::First) {
            if (n != 0) return count_problem("no parameters (`depth` is bound to `1`)");
            step.params = step_params::Depth{1};
            break;
        }
        if (n > 1) return count_problem("at most one parameter (`depth`)");
        if (n == 1) {
            QUARVE_CHAIN_PARAM(depth, read_depth(arguments[0].view(), name));
            step.params = step_params::Depth{depth};
        } else {
            step.params = step_params::Depth{-1};
        }
        break;
    case CalculationFamily::Usage: {
        if (n > 2) return count_problem("at most a `kind` and an `includeSubtypes` parameter");
        // Starts from the defaults of `UsageFilter`, so a parameter left out means kind `usage`
        // without subtypes. Parameters are positional: `includeSubtypes` cannot be given without a
        // `kind` before it.
        step_params::UsageFilter filter;
        if (n >= 1) {
            QUARVE_CHAIN_PARAM(kind, read_usage_kind_param(arguments[0].view(), vocabulary, name));
            filter.kind = kind;
        }
        if (n >= 2) {
            QUARVE_CHAIN_PARAM(include, read_include_subtypes(arguments[1].view(), name));
            filter.include_subtypes = include;
        }
        step.params = filter;
        break;
    }
    case CalculationFamily::NamedUsage: {
        // Only the upper limit is checked here; calls with no or one parameter are reported by
        // `read_name_and_type`, which says which one is absent.
        if (n > 4)
            return count_problem("a `name`, a `nameType`, at most a `kind` and at most an `includeSubtypes` parameter");
        QUARVE_CHAIN_PARAM(named, read_name_and_type(call, vocabulary, name, "feature"));
        step_params::NamedUsageFilter filter{std::move(named.name), named.name_type};
        if (n >= 3) {
            QUARVE_CHAIN_PARAM(kind, read_usage_kind_param(arguments[2].view(), vocabulary, name));
            filter.kind = kind;
        }
        if (n >= 4) {
            QUARVE_CHAIN_PARAM(include, read_include_subtypes(arguments[3].view(), name));
            filter.include_subtypes = include;
        }
        step.params = std::move(filter);
        break;
    }
    case CalculationFamily::RequirementConstraints: {
        if (n > 1) return count_problem("at most one parameter (`kind`)");
        // Without a parameter the kind stays at its default, `either`.
        step_params::ConstraintKind kind;
        if (n == 1) {
            QUARVE_TABLES_TRY(index, member_index(arguments[0].view(), vocabulary.requirement_constraint_kinds));
            if (!index)
                return problem<ChainStep>(fmt::format("`{}`'s `kind` must be a `RequirementConstraintKindQV` member "
                                                      "reference (e.g. `RequirementConstraintKindQV::assumed`)",
                                                      name));
            kind.kind = *index;
        }
        step.params = kind;
        break;
    }
    case CalculationFamily::MetadataUsageTag: {
        if (n > 2) return count_problem("a `name` and a `nameType` parameter");
        QUARVE_CHAIN_PARAM(named, read_name_and_type(call, vocabulary, name, "metadata definition"));
        step.params = step_params::MetadataTag{std::move(named.name), named.name_type};
        break;
    }
    }
    return ProblemOr<ChainStep>(std::move(step));
}

#undef QUARVE_CHAIN_PARAM

// Keeps the order of `calls`, so the first step is the one applied to the anchor. One faulty call
// gives up the whole column with that call's message, and no partial list of steps is returned.
pyapi::PyResult<ProblemOr<std::vector<ChainStep>>> compile_chain_steps(const std::vector<ChainCall>& calls,
                                                                       const ChainVocabulary& vocabulary) {
    std::vector<ChainStep> steps;
    steps.reserve(std::max<std::size_t>(calls.size(), 4));
    for (const ChainCall& call : calls) {
        QUARVE_TABLES_TRY(step, check_chain_call_arity(call, vocabulary));
        if (!step) return problem<std::vector<ChainStep>>(std::move(step.error()));
        steps.push_back(std::move(*step));
    }
    return ProblemOr<std::vector<ChainStep>>(std::move(steps));
}

// Members in the column's own body are searched first and the wider `features` collection is read
// if none of them fits. Within each search the first match wins, and a column without such a
// feature gives an empty result, not a problem.
pyapi::PyResult<std::optional<bridge::Feature>> read_column_feature(bridge::NamespaceRef column) {
    using Result = std::optional<bridge::Feature>;
    QUARVE_TABLES_TRY(members, body_elements(column));
    for (const bridge::Element& member : members) {
        QUARVE_TABLES_TRY(name, bridge::element_name(member));
        if (!name || *name != "columnFeature") continue;
        // A member of that name that is no feature is passed over.
        if (auto feature = bridge::cast_feature(member.object())) return Result(std::move(*feature));
    }
    QUARVE_TABLES_TRY(features_value, bridge::py_getattr(column.object(), "features"));
    QUARVE_TABLES_TRY(iterator, bridge::or_type_error(bridge::cast_lazy_iterator_ref(features_value)));
    QUARVE_TABLES_TRY(features, bridge::collect_feature_vec(iterator));
    for (bridge::Feature& feature : features) {
        QUARVE_TABLES_TRY(name, bridge::element_name(feature));
        if (name && *name == "columnFeature") return Result(std::move(feature));
    }
    return Result();
}

// Checks the shape of the chain but not the parameters of its calls; those are read by
// `compile_chain_steps` from the calls returned here.
pyapi::PyResult<ProblemOr<ColumnChain>> read_column_chain(bridge::FeatureRef feature,
                                                          const ChainVocabulary& vocabulary) {
    QUARVE_TABLES_TRY(expression, bridge::feature_feature_value_expression(feature));
    // A column feature without a value is a chain of no steps starting at `baseViewElement`, the
    // same result as binding it to `baseViewElement` explicitly.
    if (!expression) return ProblemOr<ColumnChain>(ColumnChain{{}, vocabulary.base_view_element.view().to_owned()});
    std::vector<ChainCall> calls;
    ElementIdSet visited;
    QUARVE_TABLES_TRY(anchor,
                      validate_chain_structure(expression->view(), std::nullopt, vocabulary, 0, calls, visited));
    if (!anchor) return problem<ColumnChain>(std::move(anchor.error()));
    auto shown = [](const ChainCall& call) { return call.name.value_or("<anonymous>"); };
    // Each call but the last is checked, as a `List` hands over all its values together and a
    // later step needs single elements. `Owner(HeritageList(baseViewElement))` gives
    // `HeritageList` at 0 and `Owner` at 1, and fails at 0. Writing `i + 1 < size` also keeps an
    // empty chain from wrapping below zero.
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        if (calls[i].form == StepForm::List)
            return problem<ColumnChain>(fmt::format("`{}` can only be the final step of a column's chain. To keep "
                                                    "navigating per element, use the family's `Fan` variant through "
                                                    "a named ref.",
                                                    shown(calls[i])));
    }
    // Index 0 is the call applied to the anchor, so starting at 1 covers the calls that take
    // another step's result. This holds through named refs too, since they are already flattened.
    for (std::size_t i = 1; i < calls.size(); ++i) {
        if (calls[i].family == CalculationFamily::UsageHTV)
            return problem<ColumnChain>(fmt::format(
                "`{}` reads which usage the hierarchy reached the row through, so it must be applied directly to "
                "`baseViewElement` \u2014 it cannot navigate from another step's result.",
                shown(calls[i])));
    }
    return ProblemOr<ColumnChain>(ColumnChain{std::move(calls), std::move(*anchor)});
}

} // namespace quarve::tables
