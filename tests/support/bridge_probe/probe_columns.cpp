// The column machinery of the tables engine (vocabularies, the legacy notation, chain checks,
// the column compiler, chain execution and usage navigation), chosen by name.
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "modeler/tables/chain_execution.hpp"
#include "modeler/tables/chain_validation.hpp"
#include "modeler/tables/chain_vocabulary.hpp"
#include "modeler/tables/column_compiler.hpp"
#include "modeler/tables/column_reads.hpp"
#include "modeler/tables/legacy_column.hpp"
#include "modeler/tables/usage_navigation.hpp"
#include "modeler/tables/tables_error.hpp"
#include "platform/log/tracing.hpp"
#include "pyapi/guard.hpp"
#include "tests/support/bridge_probe/probe_arguments.hpp"
#include "tests/support/bridge_probe/probe_functions.hpp"
#include "tests/support/bridge_probe/probe_results.hpp"
#include "tests/support/bridge_probe/probe_values.hpp"

#include <functional>
#include <memory>
#include <string_view>

namespace bridge_probe {
namespace {

using namespace quarve::bridge;
using namespace quarve::tables;
namespace tracing = platform::tracing;

// Fixes the type at `std::int64_t`, so narrower numbers and enums cast by the callers all end in
// the same `to_py` overload.
pyapi::Ref integer(std::int64_t value) { return to_py(value); }

// The list takes a reference of its own, so the caller's `item` is still released as usual. When
// the append fails Python's error is already set, which is why the exception carries no message.
void append(const pyapi::Ref& list, const pyapi::Ref& item) {
    if (PyList_Append(list.get(), item.get()) != 0) throw pyapi::PythonErrorSet();
}

pyapi::Ref new_list() { return pyapi::Ref::checked(PyList_New(0)); }

// Runs `body` with a capturing subscriber; gives (its result, [(level, target, message)]).
pyapi::Ref with_events(const std::function<pyapi::Ref()>& body) {
    // Shared ownership keeps the capture alive after the scoped subscriber is gone, so its events
    // can still be read below.
    auto capture = std::make_shared<tracing::CaptureSubscriber>(tracing::Level::Trace);
    pyapi::Ref result;
    {
        // The inner scope ends the capture before the events are converted. If `body` throws,
        // unwinding removes the subscriber as well, and the events are lost with the result.
        tracing::ScopedSubscriber installed(capture);
        result = body();
    }
    pyapi::Ref events = new_list();
    for (const tracing::Event& event : capture->events())
        append(events,
               tuple_of({integer(static_cast<std::int64_t>(event.level)), to_py(event.target), to_py(event.message)}));
    return tuple_of({result, events});
}

// The dict is keyed by the text of each id. A `CalculationEntry` becomes a (family, form) pair;
// any other value type must convert to an integer.
template <class V>
pyapi::Ref id_map_to_py(const ElementIdMap<V>& map) {
    pyapi::Ref dict = pyapi::Ref::checked(PyDict_New());
    for (const auto& [id, value] : map) {
        pyapi::Ref item;
        // The branch not chosen is not instantiated, so a value type has to fit only its own
        // branch.
        if constexpr (std::is_same_v<V, CalculationEntry>)
            item = tuple_of(
                {integer(static_cast<std::int64_t>(value.family)), integer(static_cast<std::int64_t>(value.form))});
        else
            item = integer(value);
        // The dict adds its own reference, so `item` may be dropped at the end of each turn.
        if (PyDict_SetItemString(dict.get(), id.text().c_str(), item.get()) != 0) throw pyapi::PythonErrorSet();
    }
    return dict;
}

// Dict keys repeat the field names, so a renamed field needs its key changed by hand here.
pyapi::Ref vocabulary_to_py(const ChainVocabulary& v) {
    return dict_of({{"base_view_element", to_py(v.base_view_element)},
                    {"calculations", id_map_to_py(v.calculations)},
                    {"usage_kinds", id_map_to_py(v.usage_kinds)},
                    {"requirement_constraint_kinds", id_map_to_py(v.requirement_constraint_kinds)},
                    {"name_types", id_map_to_py(v.name_types)},
                    {"representations", id_map_to_py(v.representations)}});
}

pyapi::Ref legacy_vocabulary_to_py(const LegacyVocabulary& v) {
    return dict_of({{"feature_to_render", to_py(v.feature_to_render)},
                    {"column_types", id_map_to_py(v.column_types)},
                    {"constraint_types", id_map_to_py(v.constraint_types)}});
}

// The shape depends on the alternative: None without parameters, a bare integer for a depth or a
// constraint kind, otherwise a tuple. A usage filter of kind 2 with subtypes gives (2, True).
// Depth and constraint kind look alike, so a reader needs the step's family to tell them apart.
pyapi::Ref params_to_py(const StepParams& params) {
    return std::visit(
        [](const auto& p) -> pyapi::Ref {
            using P = std::decay_t<decltype(p)>;
            // The last branch takes every alternative not named before it. A new alternative
            // without `name` and `name_type` therefore fails to compile until it gets a branch of
            // its own.
            if constexpr (std::is_same_v<P, step_params::None>)
                return none();
            else if constexpr (std::is_same_v<P, step_params::Depth>)
                return integer(p.depth);
            else if constexpr (std::is_same_v<P, step_params::UsageFilter>)
                return tuple_of({integer(p.kind), to_py(p.include_subtypes)});
            else if constexpr (std::is_same_v<P, step_params::NamedUsageFilter>)
                return tuple_of({to_py(p.name), integer(p.name_type), integer(p.kind), to_py(p.include_subtypes)});
            else if constexpr (std::is_same_v<P, step_params::ConstraintKind>)
                return integer(p.kind);
            else
                return tuple_of({to_py(p.name), integer(p.name_type)});
        },
        params);
}

// A step as (name, family, form, params).
pyapi::Ref step_to_py(const ChainStep& s) {
    return tuple_of({to_py(s.name), integer(static_cast<std::int64_t>(s.family)),
                     integer(static_cast<std::int64_t>(s.form)), params_to_py(s.params)});
}

// List order is chain order, and `steps_from_py` reads it back the same way.
pyapi::Ref steps_to_py(const std::vector<ChainStep>& steps) {
    pyapi::Ref list = new_list();
    for (const ChainStep& s : steps)
        append(list, step_to_py(s));
    return list;
}

// Narrows to eight bits by a cast, so numbers wrap modulo 256: 255 stays 255, while 256 becomes 0.
std::uint8_t small(pyapi::Borrowed item) { return static_cast<std::uint8_t>(pyapi::value_or_raise(to_int64(item))); }

// The inverse of `step_to_py`; the params take the shape of the family.
ChainStep step_from_py(pyapi::Borrowed item) {
    // Does no checking of its own, so it may be called only after the size test below has passed.
    auto part = [&](Py_ssize_t i) { return pyapi::Borrowed(PyTuple_GetItem(item.get(), i)); };
    // The type test has to come first, because `PyTuple_Size` sets an error of its own on an
    // object that is not a tuple.
    if (!PyTuple_Check(item.get()) || PyTuple_Size(item.get()) != 4)
        pyapi::raise(PyExc_TypeError, "a step is a 4-tuple");
    // The tuple holds the family before the form, but the initialiser wants the form first, hence
    // part 2 ahead of part 1. The parameters start empty and are filled in once the family is
    // known.
    ChainStep step{pyapi::value_or_raise(to_text(part(0))), step_params::None{}, static_cast<StepForm>(small(part(2))),
                   static_cast<CalculationFamily>(small(part(1)))};
    pyapi::Borrowed p = part(3);
    // Reads inside the parameters, and so suits only the families whose parameters are a tuple.
    // Heritage and requirement constraints use `p` itself as the number.
    auto field = [&](Py_ssize_t i) { return pyapi::Borrowed(PyTuple_GetItem(p.get(), i)); };
    switch (step.family) {
    case CalculationFamily::Heritage: step.params = step_params::Depth{pyapi::value_or_raise(to_int64(p))}; break;
    // Parameters (2, True) become kind 2 with subtypes included.
    case CalculationFamily::Usage:
        step.params = step_params::UsageFilter{small(field(0)), pyapi::value_or_raise(to_bool(field(1)))};
        break;
    case CalculationFamily::NamedUsage:
        step.params = step_params::NamedUsageFilter{pyapi::value_or_raise(to_text(field(0))), small(field(1)),
                                                    small(field(2)), pyapi::value_or_raise(to_bool(field(3)))};
        break;
    case CalculationFamily::RequirementConstraints: step.params = step_params::ConstraintKind{small(p)}; break;
    case CalculationFamily::MetadataUsageTag:
        step.params = step_params::MetadataTag{pyapi::value_or_raise(to_text(field(0))), small(field(1))};
        break;
    // The remaining families keep the empty parameters set above, and whatever came as the fourth
    // item is ignored.
    default: break;
    }
    return step;
}

std::vector<ChainStep> steps_from_py(pyapi::Borrowed sequence) {
    std::vector<ChainStep> steps;
    // The sequence is first read into owned references, so each item stays alive while
    // `step_from_py` borrows parts of it.
    for (const pyapi::Ref& item : pyapi::value_or_raise(list_object_vec(sequence)))
        steps.push_back(step_from_py(item));
    return steps;
}

// Keeps two cases apart: a failed read is raised by `take`, while a read that finds no vocabulary
// raises LookupError here. Callers get a plain value and need no test.
ChainVocabulary required_vocabulary(const Arguments& a, Py_ssize_t index) {
    auto vocabulary = take(read_chain_vocabulary(a.as<Model>(index)));
    if (!vocabulary) pyapi::raise(PyExc_LookupError, "the model has no chain vocabulary");
    // Moved out of the optional, which is about to be destroyed, so the maps need not be copied.
    return std::move(*vocabulary);
}

// A problem is a result to be examined, so it comes back as ("problem", text) and is not raised.
// Callers must name `T` themselves, as in `problem_or<ColumnChain>`, because it cannot be deduced
// from a lambda passed as a `std::function`.
template <class T>
pyapi::Ref problem_or(ProblemOr<T>&& outcome, const std::function<pyapi::Ref(T&)>& convert) {
    if (!outcome) return tuple_of({to_py(std::string("problem")), to_py(outcome.error())});
    return tuple_of({to_py(std::string("ok")), convert(*outcome)});
}

pyapi::Ref calls_to_py(const std::vector<ChainCall>& calls) {
    pyapi::Ref list = new_list();
    for (const ChainCall& c : calls) {
        pyapi::Ref arguments = new_list();
        // The expressions are handed over as the Python objects they wrap. The list keeps its own
        // reference, so the temporary one ends with the statement.
        for (const Expression& e : c.arguments)
            append(arguments, e.new_ref());
        append(list, dict_of({{"name", to_py(c.name)},
                              {"calculation", to_py(c.calculation)},
                              {"ref", to_py(c.ref)},
                              {"form", integer(static_cast<std::int64_t>(c.form))},
                              {"family", integer(static_cast<std::int64_t>(c.family))},
                              {"arguments", std::move(arguments)}}));
    }
    return list;
}

// (feature, model): the column chain, as ("ok", {"calls", "anchor"}) or ("problem", text).
pyapi::Ref run_read_column_chain(const Arguments& a) {
    // Read before argument 0 is cast, so a model without a vocabulary raises LookupError whatever
    // the feature is.
    ChainVocabulary vocabulary = required_vocabulary(a, 1);
    // Two layers are unwrapped in turn: `take` raises hard failures, and `problem_or` turns what
    // is left into a tagged tuple.
    return problem_or<ColumnChain>(take(read_column_chain(a.as<Feature>(0), vocabulary)), [](ColumnChain& chain) {
        return dict_of({{"calls", calls_to_py(chain.calls)}, {"anchor", to_py(chain.anchor)}});
    });
}

// (expression, model, depth): validation alone, from the given depth.
pyapi::Ref run_validate_chain_structure(const Arguments& a) {
    ChainVocabulary vocabulary = required_vocabulary(a, 1);
    std::vector<ChainCall> calls;
    ElementIdSet visited;
    // `calls` is passed by reference and converted only after validation has succeeded, so a
    // problem gives its text without any calls. `visited` starts empty in each probe call, and
    // nothing carries over from an earlier one.
    auto anchor = take(validate_chain_structure(a.as<Expression>(0), std::nullopt, vocabulary,
                                                static_cast<int>(a.integer(2)), calls, visited));
    return problem_or<Feature>(std::move(anchor), [&](Feature& f) { return tuple_of({to_py(f), calls_to_py(calls)}); });
}

// (feature, model): the chain read, then compiled to steps.
pyapi::Ref run_chain_steps(const Arguments& a) {
    ChainVocabulary vocabulary = required_vocabulary(a, 1);
    auto chain = take(read_column_chain(a.as<Feature>(0), vocabulary));
    // A problem found while reading ends the run before compilation. It has the same shape as one
    // from the compile step, so the tag does not show which stage refused.
    if (!chain) return tuple_of({to_py(std::string("problem")), to_py(chain.error())});
    return problem_or<std::vector<ChainStep>>(take(compile_chain_steps(chain->calls, vocabulary)),
                                              [](std::vector<ChainStep>& steps) { return steps_to_py(steps); });
}

// A column's problem is one field among others, so a column that has one still comes back as a
// full dict and not as a tagged tuple.
pyapi::Ref spec_to_py(const ColumnSpec& s) {
    return dict_of({{"name", to_py(s.name)},
                    {"element", to_py(s.element)},
                    {"column_id", to_py(s.column_id)},
                    {"steps", steps_to_py(s.steps)},
                    {"fan_step_count", integer(s.fan_step_count)},
                    {"representation", integer(s.representation)},
                    {"representation_argument", to_py(s.representation_argument)},
                    {"deprecation_note", to_py(s.deprecation_note)},
                    {"default_value", to_py(s.default_value)},
                    {"not_applicable_value", to_py(s.not_applicable_value)},
                    {"column_filter", to_py(s.column_filter)},
                    {"width", integer(s.width)},
                    {"problem", to_py(s.problem)},
                    {"is_tree_column", to_py(s.is_tree_column)},
                    {"is_legacy", to_py(s.is_legacy)}});
}

// Only the text of each note is kept, in the order the notes were appended.
pyapi::Ref notes_to_py(const std::vector<ViewNote>& notes) {
    pyapi::Ref list = new_list();
    for (const ViewNote& n : notes)
        append(list, to_py(n.text));
    return list;
}

// (view, model[, use vocabularies]): ((columns, notes), events); a failure raises and the notes
// appended before it are lost with the call.
pyapi::Ref run_compile_column_chain(const Arguments& a) {
    ViewDefinitions definitions = required_definitions(a, 1);
    // The flag may be left out: with two arguments the size test is already true, and `a.flag(2)`
    // is not evaluated, which would raise for too few arguments.
    bool use_vocabularies = a.size() < 3 || a.flag(2);
    std::optional<ChainVocabulary> vocabulary;
    std::optional<LegacyVocabulary> legacy;
    if (use_vocabularies) {
        vocabulary = take(read_chain_vocabulary(a.as<Model>(1)));
        // Needs the library URL from `definitions`, which is why those are read first.
        legacy = take(read_legacy_vocabulary(a.as<Model>(1), definitions.library_url));
    }
    // Definitions and vocabularies have been read by now, so the events returned come only from
    // the compilation and the conversions in this body.
    return with_events([&] {
        std::vector<ViewNote> notes;
        // An absent vocabulary is passed as a null pointer, whether it was switched off by the
        // flag or not found in the model.
        auto columns = compile_column_chain(a.as<ViewUsage>(0), definitions, vocabulary ? &*vocabulary : nullptr,
                                            legacy ? &*legacy : nullptr, notes);
        pyapi::Ref specs = new_list();
        for (const ColumnSpec& s : take(std::move(columns)))
            append(specs, spec_to_py(s));
        return tuple_of({specs, notes_to_py(notes)});
    });
}

// (view, model, rows): the applicability notes of the view's compiled columns.
pyapi::Ref run_check_column_applicability(const Arguments& a) {
    ViewDefinitions definitions = required_definitions(a, 1);
    auto vocabulary = take(read_chain_vocabulary(a.as<Model>(1)));
    auto legacy = take(read_legacy_vocabulary(a.as<Model>(1), definitions.library_url));
    // Takes the notes of the compilation, which are not returned; the result holds only those from
    // the applicability check.
    std::vector<ViewNote> notes;
    auto columns = take(compile_column_chain(a.as<ViewUsage>(0), definitions, vocabulary ? &*vocabulary : nullptr,
                                             legacy ? &*legacy : nullptr, notes));
    // Converted after the compilation, so a view that fails to compile raises before the rows are
    // looked at.
    auto rows = pyapi::value_or_raise(element_vec_from_sequence(a.at(2)));
    return notes_to_py(take(check_column_applicability(columns, rows)));
}

pyapi::Ref step_result_to_py(const StepResult& result) {
    if (const auto* values = std::get_if<step_result::Values>(&result))
        return tuple_of({to_py(std::string("values")), to_py(values->elements), to_py(values->truncated)});
    // Handles exactly two alternatives: anything other than `Values` must be `NotApplicable`, or
    // `std::get` throws.
    const auto& na = std::get<step_result::NotApplicable>(result);
    return tuple_of(
        {to_py(std::string("not_applicable")), to_py(na.calculation), to_py(na.type_name), to_py(na.element_label)});
}

// (element, steps): every outcome as a dict; a failure raises.
pyapi::Ref run_execute_chain(const Arguments& a) {
    // Steps are converted before the element is cast, so a malformed step is reported first.
    std::vector<ChainStep> steps = steps_from_py(a.at(1));
    UsageCandidateCache cache;
    std::vector<ChainOutcome> outcomes;
    // `outcomes` is filled through the reference. When the chain fails, `take` raises before the
    // list is built, so outcomes gathered up to then do not reach Python.
    take(execute_chain(a.as<Element>(0), steps, {}, false, std::nullopt, false, cache, outcomes));
    pyapi::Ref list = new_list();
    for (const ChainOutcome& o : outcomes)
        append(list, dict_of({{"path", to_py(o.path)},
                              {"result", step_result_to_py(o.result)},
                              {"input", to_py(o.input)},
                              {"complete", to_py(o.complete)},
                              {"owned_elsewhere", to_py(o.owned_elsewhere)}}));
    return list;
}

// Runs one step outside any chain, so the bare step result comes back without the path, input and
// flags that `run_execute_chain` adds.
pyapi::Ref run_execute_navigation_step(const Arguments& a) {
    UsageCandidateCache cache;
    return step_result_to_py(take(execute_navigation_step(a.as<Element>(0), step_from_py(a.at(1)), cache)));
}

// An empty `Navigation` becomes the string "not applicable" and not None.
pyapi::Ref navigation_to_py(const Navigation& n) { return n ? to_py(*n) : to_py(std::string("not applicable")); }

// (element, kind, include_subtypes[, name, name_type]).
pyapi::Ref run_navigate_usages(const Arguments& a) {
    UsageCandidateCache cache;
    // Declared outside the block below, so the text still exists when `filter` is used in the
    // call.
    std::optional<std::string> name;
    std::optional<NameFilter> filter;
    // A name must come with its type: three arguments leave the filter empty, five fill it, and
    // with four `a.integer(4)` raises for too few arguments.
    if (a.size() > 3) {
        name = a.text(3);
        filter = NameFilter{*name, static_cast<std::uint8_t>(a.integer(4))};
    }
    return navigation_to_py(
        take(navigate_usages(a.as<Element>(0), static_cast<std::uint8_t>(a.integer(1)), a.flag(2), filter, cache)));
}

// Gives a list of pairs, in the order the views were collected, with the wrapped Python object as
// the second part.
pyapi::Ref run_collect_column_views(const Arguments& a) {
    pyapi::Ref list = new_list();
    for (const ColumnView& c : take(collect_column_views(a.as<ViewUsage>(0), required_definitions(a, 1))))
        append(list, tuple_of({to_py(c.first), c.second.object()}));
    return list;
}

// Steps use the same conversion as compiled chains, so a legacy column can be compared with its
// chain counterpart directly.
pyapi::Ref legacy_column_to_py(const LegacyColumn& c) {
    return dict_of({{"steps", steps_to_py(c.steps)},
                    {"deprecation_note", to_py(c.deprecation_note)},
                    {"representation", integer(c.representation)},
                    {"representation_argument", to_py(c.representation_argument)},
                    {"problem", to_py(c.problem)}});
}

// A missing key and an explicit None both give an empty optional, while an empty string counts as
// a value. Anything else must convert to text or it raises.
std::optional<std::string> optional_text(pyapi::Borrowed dict, const char* key) {
    PyObject* value = PyDict_GetItemString(dict.get(), key);
    if (value == nullptr || value == Py_None) return std::nullopt;
    return pyapi::value_or_raise(to_text(pyapi::Borrowed(value)));
}

// (column type, {attributeName, featureName, documentationName, constraintName,
// constraintLanguage, constraintType}).
pyapi::Ref run_legacy_column_chain(const Arguments& a) {
    pyapi::Borrowed d = a.at(1);
    // Filled by position, so the keys must follow the field order of `LegacyAttributes`. The last
    // field starts empty, as it holds a number and is set separately below.
    LegacyAttributes attributes{optional_text(d, "attributeName"),      optional_text(d, "featureName"),
                                optional_text(d, "documentationName"),  optional_text(d, "constraintName"),
                                optional_text(d, "constraintLanguage"), std::nullopt};
    // Follows the rule of `optional_text`: a missing key or None leaves the field empty.
    if (PyObject* type = PyDict_GetItemString(d.get(), "constraintType"); type != nullptr && type != Py_None)
        attributes.constraint_type = small(pyapi::Borrowed(type));
    return legacy_column_to_py(legacy_column_chain(static_cast<std::uint8_t>(a.integer(0)), attributes));
}

pyapi::Ref run_read_legacy_vocabulary(const Arguments& a) {
    // Here the read itself runs under the capture, unlike in `run_compile_column_chain`, so its
    // events are part of the result even when no vocabulary is found and the value is None.
    return with_events([&] {
        auto found = take(read_legacy_vocabulary(a.as<Model>(0), a.text(1)));
        return found ? legacy_vocabulary_to_py(*found) : none();
    });
}

// Takes (namespace, model, library URL). A model without the legacy vocabulary raises LookupError,
// whereas a namespace for which no type is found gives None.
pyapi::Ref run_read_legacy_constraint_type(const Arguments& a) {
    auto legacy = take(read_legacy_vocabulary(a.as<Model>(1), a.text(2)));
    if (!legacy) pyapi::raise(PyExc_LookupError, "the model has no legacy vocabulary");
    auto index = take(read_legacy_constraint_type(a.as<Namespace>(0), *legacy));
    return index ? integer(*index) : none();
}

pyapi::Ref run_read_chain_vocabulary(const Arguments& a) {
    // Absence is an answer here and becomes None, where `required_vocabulary` would raise.
    auto found = take(read_chain_vocabulary(a.as<Model>(0)));
    return found ? vocabulary_to_py(*found) : none();
}

pyapi::Ref run_representation_deprecation_note(const Arguments& a) {
    std::optional<std::string> member;
    // None is tested first, since it stands for no member at all and must not go through the text
    // conversion.
    if (!a.at(0).is_none()) member = a.text(0);
    return to_py(representation_deprecation_note(member));
}

// Rows return an owning reference, so a result is released in one place, in `columns`.
struct ColumnsEntry {
    std::string_view name;
    pyapi::Ref (*run)(const Arguments&);
};

// Lookup names are written by hand and need not match the C++ functions, so a rename on either
// side leaves the other unchanged.
const ColumnsEntry columns_entries[] = {
    {"read_chain_vocabulary", &run_read_chain_vocabulary},
    {"read_legacy_vocabulary", &run_read_legacy_vocabulary},
    {"read_legacy_constraint_type", &run_read_legacy_constraint_type},
    {"legacy_column_chain", &run_legacy_column_chain},
    {"read_column_chain", &run_read_column_chain},
    {"validate_chain_structure", &run_validate_chain_structure},
    {"chain_steps", &run_chain_steps},
    {"read_column_feature", [](const Arguments& a) { return to_py(take(read_column_feature(a.as<Namespace>(0)))); }},
    {"element_display_name", [](const Arguments& a) { return to_py(take(element_display_name(a.as<Element>(0)))); }},
    {"calculation_display_name",
     [](const Arguments& a) { return to_py(take(calculation_display_name(a.as<InvocationExpression>(0)))); }},
    {"representation_deprecation_note", &run_representation_deprecation_note},
    {"compile_column_chain", &run_compile_column_chain},
    {"check_column_applicability", &run_check_column_applicability},
    {"collect_column_views", &run_collect_column_views},
    {"execute_chain", &run_execute_chain},
    {"execute_navigation_step", &run_execute_navigation_step},
    {"is_owned_elsewhere",
     [](const Arguments& a) { return to_py(take(is_owned_elsewhere(a.as<Element>(0), a.as<Element>(1)))); }},
    {"navigate_usages", &run_navigate_usages},
    {"navigate_requirement_constraints",
     [](const Arguments& a) {
         // Local to the call, so each probe starts with an empty cache and cannot see candidates
         // found by an earlier one.
         UsageCandidateCache cache;
         return navigation_to_py(
             take(navigate_requirement_constraints(a.as<Element>(0), static_cast<std::uint8_t>(a.integer(1)), cache)));
     }},
    {"navigate_heritage",
     [](const Arguments& a) { return navigation_to_py(take(navigate_heritage(a.as<Element>(0), a.integer(1)))); }},
};

} // namespace

// Python calls this as `columns(name, ...)`. The full tuple goes to `Arguments`, which skips the
// name, so position 0 in a row is the first argument after it.
PyObject* columns(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        // An empty tuple is refused here, before item 0 is fetched as the name.
        if (PyTuple_Size(args) < 1) pyapi::raise(PyExc_TypeError, "columns() needs an operation name");
        std::string name = pyapi::value_or_raise(to_text(pyapi::Borrowed(PyTuple_GetItem(args, 0))));
        // The first exact match runs. `release` passes the reference to Python; without it the
        // temporary would drop the result at the end of the statement.
        for (const ColumnsEntry& entry : columns_entries)
            if (entry.name == name) return entry.run(Arguments(args)).release();
        pyapi::raise(PyExc_LookupError, "no columns operation named " + name);
    });
}

} // namespace bridge_probe
