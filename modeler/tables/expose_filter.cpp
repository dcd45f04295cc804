/*
 * Collects the elements a view exposes, optionally widens them through heritage and owned
 * features, and keeps those for which the view's filter conditions hold. collect_exposed_elements
 * hands each exposed type to expand_features_and_heritage, and one ExposedSet shared by those
 * calls keeps an element from being added or walked twice. evaluate_view_filter is a separate
 * second step over a list of elements. Failed bridge reads mostly travel up as errors, whereas a
 * condition that cannot be evaluated only drops its element and is counted. The remaining
 * functions stand alone: they read a member's text value, pick a name text and append a reference
 * subsetting.
 */
#include "modeler/tables/expose_filter.hpp"

#include "modeler/bridge/expression_evaluation.hpp"
#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/member_lookups.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/evaluator_limits.hpp"
#include "modeler/tables/log_targets.hpp"
#include "platform/log/tracing.hpp"

#include <fmt/format.h>

#include <limits>

namespace quarve::tables {
namespace {

namespace tracing = platform::tracing;

// Drops the elements that `try_cast` takes as W and whose `flag` reads true. A flag that cannot be
// read keeps the element; a failed cast ends the step.
template <class W, class Flag>
pyapi::PyResult<std::vector<bridge::Element>>
drop_flagged(std::vector<bridge::Element> elements, pyapi::PyResult<std::optional<W>> (*try_cast)(bridge::ElementRef),
             Flag flag) {
    std::vector<bridge::Element> kept;
    kept.reserve(elements.size());
    for (bridge::Element& element : elements) {
        auto cast = try_cast(element);
        if (!cast) return std::unexpected(std::move(cast.error()));
        if (*cast) {
            // An unreadable flag is treated like false here, unlike in
            // expand_features_and_heritage, where the same read failing ends the walk.
            auto set = flag((*cast)->view());
            if (set && *set) continue;
        }
        kept.push_back(std::move(element));
    }
    return kept;
}

// One type on the explicit stack of expand_features_and_heritage: its members, read once, and how
// far the walk has got in each list. The indexes only grow, so a frame that is resumed after a
// nested type goes on where it stopped.
struct Frame {
    OwnedFeatures members;
    std::size_t next_heritage = 0;
    std::size_t next_feature = 0;
};

pyapi::PyResult<Frame> frame_of(bridge::TypeRef type) {
    auto members = owned_features_of(type);
    if (!members) return std::unexpected(std::move(members.error()));
    return Frame{std::move(*members)};
}

// The text of the element's qualified name, or `unknown` when it has none or it cannot be read.
std::string label_or(bridge::ElementRef element, std::string unknown) {
    auto name = bridge::element_qualified_name(element);
    if (!name || !*name) return unknown;
    return qualified_name_text(std::move(**name)).value_or(std::move(unknown));
}

void warn_filter_problem(const std::string& view_label, const std::string& element_label, std::string_view problem) {
    tracing::emit(
        {tracing::Level::Warn,
         std::string(log_targets::view_lookup),
         fmt::format("filter evaluation error in view {} for element {}: {}", view_label, element_label, problem),
         {}});
}

// A flag that cannot be read or turned into a bool counts as not fatal, so the condition's own
// result then decides.
bool report_is_fatal(bridge::CompilationReportRef report) {
    auto fatal = bridge::py_getattr(report.object(), "fatal");
    if (!fatal) return false;
    auto flag = bridge::to_bool(*fatal);
    return flag && *flag;
}

// One warning per diagnostic of a fatal report; none when its diagnostics cannot be read.
void warn_fatal_report(const std::string& view_label, const std::string& element_label,
                       bridge::CompilationReportRef report) {
    auto diagnostics = bridge::compilation_report_diagnostics(report);
    if (!diagnostics) return;
    auto items = bridge::list_diagnostic_vec(diagnostics->object());
    if (!items) return;
    for (const bridge::Diagnostic& diagnostic : *items) {
        auto text = bridge::object_str(diagnostic.object());
        warn_filter_problem(view_label, element_label, text ? *text : std::string("<unprintable diagnostic>"));
    }
}

// Stops at 4294967295 instead of wrapping to 0, which would look like a run without failures.
void count_failure(std::uint32_t& count) {
    if (count != std::numeric_limits<std::uint32_t>::max()) ++count;
}

} // namespace

// The element is taken by value, so a caller that moved one in has given it up even when the
// answer is false.
bool ExposedSet::add(const bridge::ElementId& id, bridge::Element element) {
    if (!ids_.insert(id).second) return false;
    elements_.push_back(std::move(element));
    return true;
}

pyapi::PyResult<std::vector<bridge::Element>> collect_exposed_elements(bridge::ViewUsageRef view,
                                                                       bool include_reference_elements,
                                                                       bool include_abstract_elements,
                                                                       bool expose_features_and_heritage) {
    auto exposed = bridge::view_usage_exposed_elements(view);
    if (!exposed) return std::unexpected(std::move(exposed.error()));
    auto collected = bridge::py_call_method0(exposed->object(), "collect");
    if (!collected) return std::unexpected(std::move(collected.error()));
    auto elements = bridge::element_vec_from_sequence(*collected);
    if (!elements) return std::unexpected(std::move(elements.error()));
    if (!include_reference_elements) {
        // Both drops run before the expansion, so a dropped element does not start a walk of its
        // own.
        elements = drop_flagged(std::move(*elements), &bridge::try_cast_usage, &bridge::usage_is_reference);
        if (!elements) return std::unexpected(std::move(elements.error()));
    }
    if (!include_abstract_elements) {
        elements = drop_flagged(std::move(*elements), &bridge::try_cast_type, &bridge::type_is_abstract);
        if (!elements) return std::unexpected(std::move(elements.error()));
    }
    // Without the expansion the list goes back as it is, and ids repeated by the expose clauses
    // stay in it.
    if (!expose_features_and_heritage) return elements;

    ExposedSet set;
    for (bridge::Element& element : *elements) {
        auto type = bridge::try_cast_type(element);
        if (!type) return std::unexpected(std::move(type.error()));
        // Only types can be expanded, so with the expansion on, an exposed element that is no type
        // is left out of the result.
        if (!*type) continue;
        auto id = bridge::element_element_id(element);
        if (!id) return std::unexpected(std::move(id.error()));
        // An id that is already in the set was walked when it was reached, through an earlier
        // element's expansion or as an earlier entry, so it is not expanded again.
        if (!set.add(*id, std::move(element))) continue;
        auto expanded =
            expand_features_and_heritage(**type, set, include_reference_elements, include_abstract_elements);
        if (!expanded) return std::unexpected(std::move(expanded.error()));
    }
    return std::move(set).into_elements();
}

// An explicit stack replaces recursion, so a long heritage chain does not use up the call stack. A
// type gets a frame only when its id is new to the set, which is what ends cycles; the caller adds
// `type` itself beforehand. If A has the supertype B and a feature with target T, and B has the
// supertype C, the order without further features is B, C, T.
pyapi::PyResult<void> expand_features_and_heritage(bridge::TypeRef type, ExposedSet& set,
                                                   bool include_reference_elements, bool include_abstract_elements) {
    std::vector<Frame> stack;
    auto first = frame_of(type);
    if (!first) return std::unexpected(std::move(first.error()));
    stack.push_back(std::move(*first));
    while (!stack.empty()) {
        // A push_back may move the frames in memory, so this reference must not be used after one;
        // each push below is followed by a jump back to the loop head.
        Frame& frame = stack.back();
        if (frame.next_heritage < frame.members.heritage.size()) {
            // The index moves on before the checks, so each `continue` below leads to the next
            // supertype and not to the same one again.
            bridge::TypeRef general = frame.members.heritage[frame.next_heritage++].view();
            auto library = is_standard_library_element(general);
            if (!library) return std::unexpected(std::move(library.error()));
            if (*library) continue;
            if (!include_abstract_elements) {
                auto abstract = bridge::type_is_abstract(general);
                if (!abstract) return std::unexpected(std::move(abstract.error()));
                // A skipped supertype gets no frame, so its own heritage and features are not
                // reached through it. If B is abstract and C is the supertype of B, C is missing
                // too unless another route leads there.
                if (*abstract) continue;
            }
            auto id = bridge::element_element_id(general);
            if (!id) return std::unexpected(std::move(id.error()));
            if (!set.add(*id, bridge::upcast_into_element(general.to_owned()))) continue;
            // The walk goes on inside the supertype before the frame's next one.
            auto next = frame_of(general);
            if (!next) return std::unexpected(std::move(next.error()));
            stack.push_back(std::move(*next));
            continue;
        }
        if (frame.next_feature < frame.members.features.size()) {
            bridge::FeatureRef feature = frame.members.features[frame.next_feature++].view();
            auto element = bridge::try_cast_element(feature);
            if (!element) return std::unexpected(std::move(element.error()));
            if (!*element) continue;
            auto library = is_standard_library_element(**element);
            if (!library) return std::unexpected(std::move(library.error()));
            // The heritage branch runs first, so the type's supertypes are done by now and popping
            // the frame gives up nothing but features.
            if (*library) {
                // A library feature ends this type's features: what follows it is library too.
                stack.pop_back();
                continue;
            }
            if (!include_reference_elements) {
                // The feature itself is tested, not its target, and a feature that is no usage
                // passes.
                auto usage = bridge::try_cast_usage(**element);
                if (!usage) return std::unexpected(std::move(usage.error()));
                if (*usage) {
                    auto reference = bridge::usage_is_reference(**usage);
                    if (!reference) return std::unexpected(std::move(reference.error()));
                    if (*reference) continue;
                }
            }
            // The target goes into the set in place of the feature, so two features with the same
            // target give one entry.
            auto target = bridge::feature_feature_target(feature);
            if (!target) return std::unexpected(std::move(target.error()));
            auto target_element = bridge::try_cast_element(*target);
            if (!target_element) return std::unexpected(std::move(target_element.error()));
            if (!*target_element) continue;
            auto id = bridge::element_element_id(**target_element);
            if (!id) return std::unexpected(std::move(id.error()));
            // Asked with contains and not by the result of add, because the cast to a type has to
            // read the element before it is moved into the set.
            if (set.contains(*id)) continue;
            auto target_type = bridge::try_cast_type(**target_element);
            if (!target_type) return std::unexpected(std::move(target_type.error()));
            set.add(*id, std::move(**target_element));
            // A target that is no type stays in the set as a leaf, with nothing to walk into.
            if (*target_type) {
                auto next = frame_of(**target_type);
                if (!next) return std::unexpected(std::move(next.error()));
                stack.push_back(std::move(*next));
            }
            continue;
        }
        stack.pop_back();
    }
    return {};
}

pyapi::PyResult<FilterOutcome> evaluate_view_filter(bridge::ViewUsageRef view, std::vector<bridge::Element> elements,
                                                    bridge::StdlibRef stdlib) {
    auto listed = bridge::view_usage_view_conditions(view);
    if (!listed) return std::unexpected(std::move(listed.error()));
    auto memberships = bridge::collect_element_filter_membership_vec(listed->view());
    if (!memberships) return std::unexpected(std::move(memberships.error()));
    std::vector<bridge::Expression> conditions;
    for (const bridge::ElementFilterMembership& membership : *memberships) {
        auto condition = bridge::py_getattr(membership.object(), "condition");
        if (!condition) return std::unexpected(std::move(condition.error()));
        // A membership without a condition puts no limit on the elements and is passed over before
        // the cast.
        if (pyapi::Borrowed(*condition).is_none()) continue;
        auto expression = bridge::or_type_error(bridge::cast_expression(*condition));
        if (!expression) return std::unexpected(std::move(expression.error()));
        conditions.push_back(std::move(*expression));
    }
    // With nothing to evaluate the input is returned unchanged, repeated ids included, and no
    // compiler is created.
    if (conditions.empty()) return FilterOutcome{std::move(elements), 0};

    auto compiler = bridge::new_expression_compiler(evaluator_steps, evaluator_depth);
    if (!compiler) return std::unexpected(std::move(compiler.error()));
    std::string view_label = label_or(view, unknown_view_label());
    // Asked once for the whole run, so that the element labels and error texts, which cost further
    // bridge reads, are built only when a warning would be logged.
    bool warnings_wanted = tracing::enabled(tracing::Level::Warn, log_targets::view_lookup);

    FilterOutcome outcome;
    ElementIdSet kept_ids;
    for (bridge::Element& element : elements) {
        bool passed_all = true;
        // Conditions are tried in order and the first one that fails or is false ends the loop, so
        // one element adds at most 1 to error_count. If the first condition is false and the
        // second would fail, the second is not evaluated and the count stays as it was.
        for (const bridge::Expression& condition : conditions) {
            auto evaluated = bridge::eval_this_evaluate_filter(compiler->view(), element, condition, stdlib);
            if (!evaluated) {
                if (warnings_wanted) {
                    warn_filter_problem(view_label, label_or(element, "<unknown element>"),
                                        python_error_display(evaluated.error()));
                }
                count_failure(outcome.error_count);
                passed_all = false;
                break;
            }
            const auto& [passed, report] = *evaluated;
            // Checked before `passed`, so a fatal report drops the element even when the condition
            // came out true.
            if (report_is_fatal(report)) {
                if (warnings_wanted) warn_fatal_report(view_label, label_or(element, "<unknown element>"), report);
                count_failure(outcome.error_count);
                passed_all = false;
                break;
            }
            if (!passed) {
                passed_all = false;
                break;
            }
        }
        if (!passed_all) continue;
        auto id = bridge::element_element_id(element);
        if (!id) return std::unexpected(std::move(id.error()));
        // Only the kept list is freed of repeats. An element listed twice is evaluated twice, and
        // if it fails both times it adds 2 to error_count.
        if (kept_ids.insert(*id).second) outcome.kept.push_back(std::move(element));
    }
    return outcome;
}

TablesResult<std::optional<std::string>> resolve_namespace_expression(bridge::ElementRef element,
                                                                      std::string_view name) {
    using Result = std::optional<std::string>;
    auto scope = bridge::try_cast_namespace(element);
    if (!scope) return std::unexpected(std::move(scope.error()));
    if (!*scope) return Result();
    auto member = bridge::namespace_get_member((*scope)->view(), name);
    if (!member) return std::unexpected(std::move(member.error()));
    if (!*member) return Result();
    auto feature = bridge::try_cast_feature(**member);
    if (!feature) return std::unexpected(std::move(feature.error()));
    if (!*feature) return Result();
    auto expression = bridge::feature_feature_value_expression(**feature);
    if (!expression) return std::unexpected(std::move(expression.error()));
    if (!*expression) return Result();
    auto compiler = bridge::new_expression_compiler(evaluator_steps, evaluator_depth);
    if (!compiler) return std::unexpected(std::move(compiler.error()));
    auto value = bridge::eval_this_evaluate_string(compiler->view(), **expression);
    // The evaluation error ends here as an absent value, while a failed cast or lookup above is
    // handed to the caller.
    if (!value) return Result();
    return std::move(value->first);
}

pyapi::PyResult<std::optional<std::string>> element_name_texts(bridge::ElementRef element) {
    using Result = std::optional<std::string>;
    auto declared = bridge::element_declared_name(element);
    // One return serves two outcomes: a failed read and a name that is present both leave
    // unchanged, and only an absent name goes on to the short name.
    if (!declared || *declared) return declared;
    auto short_name = bridge::element_declared_short_name(element);
    if (!short_name || *short_name) return short_name;
    auto qualified = bridge::element_qualified_name(element);
    if (!qualified) return std::unexpected(std::move(qualified.error()));
    if (!*qualified) return Result();
    auto text = bridge::object_str((*qualified)->object());
    if (!text) return std::unexpected(std::move(text.error()));
    return Result(std::move(*text));
}

// An empty chain is a caller's mistake and is reported before the heritage is touched. A single
// feature goes through `append` with a regular name id, two or more through `append_chain` as one
// Python list.
TablesResult<void> append_chain_or_single(bridge::HeritageRef heritage, const std::vector<bridge::Feature>& chain) {
    if (chain.empty())
        return std::unexpected(TablesError::internal("append_chain_or_single called with an empty chain"));
    // None stands in for a class that cannot be looked up; the package then decides.
    pyapi::Ref subsetting = bridge::type_object<bridge::classes::ReferenceSubsetting>();
    pyapi::PyResult<pyapi::Ref> appended;
    if (chain.size() == 1) {
        auto regular = bridge::name_id_to_py(bridge::NameID::Regular);
        if (!regular) return std::unexpected(std::move(regular.error()));
        appended =
            bridge::py_call_method_vector(heritage.object(), "append", {subsetting, chain.front().object(), *regular});
    } else {
        // PyList_New gives a list with unset slots, so each one has to be filled before the list
        // is handed to Python code.
        pyapi::Ref list = pyapi::Ref::steal(PyList_New(static_cast<Py_ssize_t>(chain.size())));
        if (!list) return std::unexpected(pyapi::PythonError::fetch());
        // PyList_SetItem takes over the reference it is given, hence the release of a new one: the
        // list owns that, and `chain` keeps its own.
        for (std::size_t i = 0; i < chain.size(); ++i)
            PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), chain[i].new_ref().release());
        appended = bridge::py_call_method_vector(heritage.object(), "append_chain", {subsetting, list});
    }
    if (!appended) return std::unexpected(std::move(appended.error()));
    // The unpacked pair is discarded; unpacking checks that the call returned what is expected.
    // The heritage has already been changed by then, so an error from here does not undo the
    // append.
    auto unpacked = bridge::extract_reference_subsetting_and_feature(*appended);
    if (!unpacked) return std::unexpected(std::move(unpacked.error()));
    return {};
}

} // namespace quarve::tables
