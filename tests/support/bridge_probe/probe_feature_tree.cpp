// The feature tree, traceability kinds and matrix edits, feature value kinds, row-tree and list
// utilities, session state, source links, multiplicity bounds and cell text support of the
// tables engine, chosen by name.
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/result_pairs.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "modeler/tables/attribute_typing.hpp"
#include "modeler/tables/cell_support.hpp"
#include "modeler/tables/document_tiers.hpp"
#include "modeler/tables/feature_tree.hpp"
#include "modeler/tables/feature_value_kind.hpp"
#include "modeler/tables/multiplicity_bounds.hpp"
#include "modeler/tables/row_tree_utilities.hpp"
#include "modeler/tables/session_state.hpp"
#include "modeler/tables/source_links.hpp"
#include "modeler/tables/traceability.hpp"
#include "pyapi/guard.hpp"
#include "tests/support/bridge_probe/probe_arguments.hpp"
#include "tests/support/bridge_probe/probe_functions.hpp"
#include "tests/support/bridge_probe/probe_results.hpp"
#include "tests/support/bridge_probe/probe_values.hpp"

#include <algorithm>
#include <map>
#include <string_view>

namespace bridge_probe {
namespace {

using namespace quarve::bridge;
using namespace quarve::tables;

// Tests for presence, not value, so a stored 0 comes out as the count 0 and only an empty optional
// becomes None.
pyapi::Ref optional_count(const std::optional<std::uint32_t>& value) { return value ? count_to_py(*value) : none(); }

// Takes the vector by value so it can sort in place without touching the caller's. Used for
// results gathered from hash maps and sets, whose iteration order isn't fixed, so that a test can
// compare plain lists.
std::vector<std::string> sorted(std::vector<std::string> texts) {
    std::ranges::sort(texts);
    return texts;
}

std::vector<Feature> features_from(pyapi::Borrowed sequence) {
    return take(vec_from_sequence<kinds::Wrapper<Feature>>(sequence));
}

std::vector<std::string> texts_from(pyapi::Borrowed sequence) { return take(vec_from_sequence<kinds::Text>(sequence)); }

// A node as (id, [children], definition id or None).
pyapi::Ref node_to_py(const FeatureTreeNode& node) {
    // Children are converted first by recursion, so the C++ stack grows with the depth of the
    // tree; their order is kept.
    std::vector<pyapi::Ref> children;
    for (const FeatureTreeNode& child : node.children)
        children.push_back(node_to_py(child));
    pyapi::Ref id = to_py(node.id);
    pyapi::Ref child_list = to_py(children);
    // The definition is held as a pair, and only its first half, the id, is passed on; a node
    // without one gives None.
    pyapi::Ref definition = node.definition ? to_py(node.definition->first) : none();
    return tuple_of({id, child_list, definition});
}

// The tuple order here must match the one labels_from reads back: name, qualified name, type name.
pyapi::Ref label_to_py(const FeatureLabel& label) {
    pyapi::Ref name = to_py(label.name);
    pyapi::Ref qualified = to_py(label.qualified_name);
    pyapi::Ref type = to_py(label.type_name);
    return tuple_of({name, qualified, type});
}

pyapi::Ref labels_to_py(const std::vector<FeatureLabel>& labels) {
    std::vector<pyapi::Ref> items;
    for (const FeatureLabel& label : labels)
        items.push_back(label_to_py(label));
    return to_py(items);
}

// Reverse of labels_to_py. Each item must itself be a sequence of exactly three texts; ("a", "b")
// has size 2 and raises ValueError before any label is made from it.
std::vector<FeatureLabel> labels_from(pyapi::Borrowed sequence) {
    std::vector<FeatureLabel> labels;
    for (const pyapi::Ref& item : take(vec_from_sequence<kinds::Object>(sequence))) {
        auto parts = texts_from(item);
        if (parts.size() != 3) pyapi::raise(PyExc_ValueError, "a label is (name, qualified name, type name)");
        labels.push_back({parts[0], parts[1], parts[2]});
    }
    return labels;
}

// What one collecting run leaves behind: the tree state shared by all roots, the nodes built for
// them, and the length of the open path after the last root. A nonzero path_after means some entry
// was pushed and not popped.
struct Forest {
    FeatureTree tree;
    std::vector<FeatureTreeNode> roots;
    std::size_t path_after = 0;
};

// (roots, include reference, include abstract, hide connection ends, tracked ids): every root
// collected in order into one tree, as a renderer does.
Forest collect_forest(const Arguments& a) {
    auto tracked = texts_from(a.at(4));
    // Arguments 1 to 3 are passed in the order include reference, include abstract, hide
    // connection ends. All three are plain flags, so a swap would compile without complaint. The
    // tracked ids go in as a set, so duplicates in the argument collapse. path_after keeps its
    // default of 0 until the walk is over.
    Forest forest{new_feature_tree(IdTextSet(tracked.begin(), tracked.end()), a.flag(1), a.flag(2), a.flag(3)), {}};
    // One path serves every root, so anything left on it by one root is still there when the next
    // is collected.
    OpenPath path;
    for (const Feature& root : features_from(a.at(0))) {
        // A root may yield no node, in which case it is left out and the roots list is shorter
        // than the argument. The same tree is passed each time, so what one root records is
        // visible to the later ones.
        auto node = take(collect_tree_features(root.view(), path, forest.tree));
        if (node) forest.roots.push_back(std::move(*node));
    }
    forest.path_after = path.size();
    return forest;
}

// Runs collect_forest and reports the whole tree state as a dict. The repeated and too_deep labels
// keep the order in which the tree holds them, while the id collections are sorted.
pyapi::Ref run_collect_tree_features(const Arguments& a) {
    Forest forest = collect_forest(a);
    const FeatureTree& tree = forest.tree;
    std::vector<pyapi::Ref> roots;
    for (const FeatureTreeNode& root : forest.roots)
        roots.push_back(node_to_py(root));
    std::vector<std::string> elements;
    for (const auto& [id, element] : tree.elements)
        elements.push_back(id);
    // Built from the same labels that are reported under too_deep, so the two entries can be
    // checked against each other.
    auto note = feature_depth_note(tree.too_deep);
    pyapi::Ref note_py = note ? tuple_of({to_py(note->first), count_to_py(note->second)}) : none();
    return dict_of({{"roots", to_py(roots)},
                    {"repeated", labels_to_py(tree.repeated)},
                    {"too_deep", labels_to_py(tree.too_deep)},
                    {"depth_note", std::move(note_py)},
                    {"unreached", to_py(sorted(collect_set_texts(tree.unreached_definitions)))},
                    {"reached", to_py(sorted(collect_set_texts(tree.reached_definitions)))},
                    {"reached_again", to_py(sorted(collect_set_texts(tree.reached_again)))},
                    {"elements", to_py(sorted(std::move(elements)))},
                    {"path_after", count_to_py(forest.path_after)}});
}

// Returns three views of one forest: the full id counts, the sorted ids left after
// retain_repeated_entries, and a dict from definition id to its Python object.
pyapi::Ref run_definition_counts(const Arguments& a) {
    Forest forest = collect_forest(a);
    std::unordered_map<std::string, std::uint32_t> counts;
    count_definition_ids(forest.roots, counts);
    pyapi::Ref all = pyapi::Ref::checked(PyDict_New());
    // PyDict_SetItem takes its own references, so the temporary key and value can be dropped at
    // the end of the statement. A nonzero return means that Python has already set an error, which
    // PythonErrorSet carries out.
    for (const auto& [id, count] : counts)
        if (PyDict_SetItem(all.get(), to_py(id).get(), count_to_py(count).get()) != 0) throw pyapi::PythonErrorSet();
    // Trims counts in place, so the full dict has to be filled before this call; swapping the two
    // would lose entries from the first result.
    retain_repeated_entries(counts);
    std::vector<std::string> repeated;
    for (const auto& [id, count] : counts)
        repeated.push_back(id);
    std::unordered_map<std::string, Element> index;
    index_definitions_by_id(forest.roots, index);
    pyapi::Ref by_id = pyapi::Ref::checked(PyDict_New());
    for (const auto& [id, element] : index)
        if (PyDict_SetItem(by_id.get(), to_py(id).get(), element.object().get()) != 0) throw pyapi::PythonErrorSet();
    return tuple_of({all, to_py(sorted(std::move(repeated))), by_id});
}

pyapi::Ref run_usage_single_definition(const Arguments& a) {
    auto found = take(usage_single_definition(a.as<Element>(0)));
    if (!found) return none();
    pyapi::Ref id = to_py(found->first);
    return tuple_of({id, found->second.object()});
}

// Feeds feature_depth_note labels written by hand, so the note can be checked without building a
// tree that is deep enough to need one.
pyapi::Ref run_depth_note(const Arguments& a) {
    auto note = feature_depth_note(labels_from(a.at(0)));
    if (!note) return none();
    pyapi::Ref text = to_py(note->first);
    pyapi::Ref count = count_to_py(note->second);
    return tuple_of({text, count});
}

// Gives both the enumerator's integer value and its name, so renumbering the enum changes this
// result even if the names stay the same.
pyapi::Ref run_traceability_kind(const Arguments& a) {
    auto kind = take(traceability_kind(a.as<Element>(0)));
    if (!kind) return none();
    pyapi::Ref code = to_py(static_cast<std::int64_t>(*kind));
    pyapi::Ref name = to_py(std::string(traceability_kind_name(*kind)));
    return tuple_of({code, name});
}

pyapi::Ref run_numeric_kind(const Arguments& a) {
    // Starts empty on each call, so nothing visited in an earlier call affects this one.
    ElementIdSet visited;
    auto kind = take(numeric_kind_from_typing(a.as<Feature>(0), visited));
    return kind ? to_py(static_cast<std::int64_t>(*kind)) : none();
}

// A plan row of the probe: (element, [children]).
struct PlanRow {
    // A vector of the type still being defined is allowed as a member. It comes first, which is
    // why plan_row_from writes an empty brace pair before the element.
    std::vector<PlanRow> children;
    Element element;
};

// Builds the row and its subtree by recursion, keeping child order. A leaf is written as (element,
// []), since the second half is read as a sequence in every case.
PlanRow plan_row_from(pyapi::Borrowed item) {
    auto [element, children] = take(extract_pair<kinds::Wrapper<Element>, kinds::Object>(item));
    PlanRow row{{}, std::move(element)};
    for (const pyapi::Ref& child : take(vec_from_sequence<kinds::Object>(children)))
        row.children.push_back(plan_row_from(child));
    return row;
}

pyapi::Ref run_collect_row_elements(const Arguments& a) {
    std::vector<PlanRow> roots;
    for (const pyapi::Ref& item : take(vec_from_sequence<kinds::Object>(a.at(0))))
        roots.push_back(plan_row_from(item));
    // Starts empty and is filled by collect_row_elements, which works on PlanRow although that
    // type is known only here.
    std::vector<Element> elements;
    collect_row_elements(roots, elements);
    return to_py(elements);
}

pyapi::Ref run_close_file_name_group(const Arguments& a) {
    // Shared by all groups, so the result gathers whatever the separate close_file_name_group
    // calls add to it.
    std::vector<std::vector<std::string>> contended;
    for (const pyapi::Ref& group : take(vec_from_sequence<kinds::Object>(a.at(0))))
        close_file_name_group(texts_from(group), contended);
    return to_py(contended);
}

// Minimal value type that exists only to be handed to present_value_texts.
struct ProbeValue {
    bool present;
    std::string text;
};

pyapi::Ref run_present_value_texts(const Arguments& a) {
    std::vector<ProbeValue> values;
    for (const pyapi::Ref& item : take(vec_from_sequence<kinds::Object>(a.at(0)))) {
        auto [present, text] = take(extract_pair<kinds::Boolean, kinds::Text>(item));
        values.push_back({present, std::move(text)});
    }
    return to_py(present_value_texts(values));
}

// Creates a state with simple types in place of a real model cache and bookkeeping, then returns
// its id and whether it began empty. The flag is true only if there is no cache, no names and a
// render count of 0.
pyapi::Ref run_session_state(const Arguments&) {
    struct Bookkeeping {
        std::unordered_map<std::string, int> names;
        std::uint32_t renders = 0;
    };
    auto state = new_session_state<std::string, Bookkeeping>();
    bool empty = !state.model->cache && state.bookkeeping.names.empty() && state.bookkeeping.renders == 0;
    return tuple_of({to_py(state.id), to_py(empty)});
}

// The start position is always a number, while either end value may be None.
pyapi::Ref link_to_py(const SourceLink& link) {
    return dict_of({{"url", to_py(link.url)},
                    {"line", count_to_py(link.line)},
                    {"character", count_to_py(link.character)},
                    {"end_line", optional_count(link.end_line)},
                    {"end_character", optional_count(link.end_character)}});
}

pyapi::Ref run_name_range(const Arguments& a) {
    // The range is turned into a dict before name_range_links is called, because that call is
    // given the range by move and it must not be read afterwards. An empty range is passed on as
    // well, so the links for that case are also reported.
    auto range = take(read_name_range(a.as<Element>(0), a.flag(1)));
    pyapi::Ref range_py = none();
    if (range) {
        range_py = dict_of({{"url", to_py(range->url)},
                            {"start", tuple_of({count_to_py(range->start_line), count_to_py(range->start_character)})},
                            {"end", tuple_of({count_to_py(range->end_line), count_to_py(range->end_character)})}});
    }
    std::vector<pyapi::Ref> links;
    for (const SourceLink& link : name_range_links(std::move(range)))
        links.push_back(link_to_py(link));
    return tuple_of({range_py, to_py(links)});
}

// Unlike the name range, each coordinate can be missing by itself, so a range that exists may
// still hold (None, None) next to its url.
pyapi::Ref run_source_range(const Arguments& a) {
    auto range = take(read_source_range(a.as<Element>(0)));
    if (!range) return none();
    return dict_of({{"url", to_py(range->url)},
                    {"start", tuple_of({optional_count(range->start_line), optional_count(range->start_character)})},
                    {"end", tuple_of({optional_count(range->end_line), optional_count(range->end_character)})}});
}

pyapi::Ref run_element_source_link(const Arguments& a) {
    // Yields a plain optional with no take around it, unlike the range readers above, so the one
    // special case handled here is a missing link.
    auto link = element_source_link(a.as<Element>(0));
    return link ? link_to_py(*link) : none();
}

// Shared by run_multiplicity_bounds and the invalid_multiplicity_warning entry, so both give
// warnings in the same shape. The bounds are widened to 64 bits for conversion.
pyapi::Ref warning_to_py(const MultiplicityWarning& w) {
    pyapi::Ref message = to_py(w.message);
    pyapi::Ref lower = to_py(static_cast<std::int64_t>(w.lower));
    pyapi::Ref upper = to_py(static_cast<std::int64_t>(w.upper));
    return tuple_of({message, lower, upper});
}

// Reads from the raw Python object, not from a typed Element. Warnings are returned beside the
// bounds instead of being raised, and a missing upper bound becomes None.
pyapi::Ref run_multiplicity_bounds(const Arguments& a) {
    auto bounds = take(read_multiplicity_bounds(a.at(0)));
    std::vector<pyapi::Ref> warnings;
    for (const MultiplicityWarning& w : bounds.warnings)
        warnings.push_back(warning_to_py(w));
    pyapi::Ref lower = to_py(bounds.lower);
    pyapi::Ref upper = bounds.upper ? to_py(*bounds.upper) : none();
    return tuple_of({lower, upper, to_py(warnings)});
}

pyapi::Ref run_read_only(const Arguments& a) {
    struct Cell {
        bool editable;
        // None as the second argument leaves the note empty, which stays distinct from an empty
        // text.
        std::optional<std::string> note;
    } cell{a.flag(0), a.at(1).is_none() ? std::nullopt : std::optional(a.text(1))};
    // The outcome comes back through the cell itself, so both fields are read only after this
    // call.
    library_elements_read_only_error(cell);
    return tuple_of({to_py(cell.editable), to_py(cell.note)});
}

// Keeps the pieces in order and tags each one by kind: a pair ("text", text) or a five-part tuple
// starting with "image".
pyapi::Ref run_split_image_links(const Arguments& a) {
    std::vector<pyapi::Ref> pieces;
    for (const TextPiece& piece : split_image_links(a.text(0))) {
        if (const auto* run = std::get_if<TextRun>(&piece)) {
            pieces.push_back(tuple_of({to_py(std::string("text")), to_py(run->text)}));
        } else {
            // std::get throws if the piece holds some other alternative, so a third kind added to
            // the variant would fail here instead of being reported as an image.
            const auto& image = std::get<ImageReference>(piece);
            pieces.push_back(tuple_of({to_py(std::string("image")), to_py(image.alt), to_py(image.target),
                                       to_py(image.extra), to_py(image.flag)}));
        }
    }
    return to_py(pieces);
}

// Pairs an operation name with its handler. The names view string literals, which live as long as
// the program, and the handler is a plain function pointer, so a lambda used here can't capture
// anything.
struct TreeEntry {
    std::string_view name;
    pyapi::Ref (*run)(const Arguments&);
};

// Makes an entry whose key is the spelling of the first argument, so key and name can't drift
// apart. The body must be a single expression that gives a Ref. Commas in it need enclosing
// parentheses, since braces and angle brackets don't stop the preprocessor from splitting
// arguments there.
#define PROBE_TREE(name, body)                                                                                         \
    TreeEntry {                                                                                                        \
#name, []([[maybe_unused]] const Arguments& a) -> pyapi::Ref { return body; }                                  \
    }

// Searched from the top by feature_tree, so with two equal names only the first would ever run. A
// new operation needs just an entry here, plus a function above when its body doesn't fit one
// expression.
const TreeEntry tree_entries[] = {
    {"collect_tree_features", &run_collect_tree_features},
    {"definition_counts", &run_definition_counts},
    {"usage_single_definition", &run_usage_single_definition},
    PROBE_TREE(connection_end_ids, to_py(sorted(collect_set_texts(take(connection_end_ids(features_from(a.at(0)))))))),
    PROBE_TREE(element_note_label, label_to_py(take(element_note_label(a.as<Element>(0))))),
    {"feature_depth_note", &run_depth_note},
    PROBE_TREE(is_project_element, to_py(take(is_project_element(a.as<Element>(0))))),
    PROBE_TREE(is_not_standard_library_element, to_py(take(is_not_standard_library_element(a.as<Element>(0))))),
    {"traceability_kind", &run_traceability_kind},
    PROBE_TREE(append_traceability, take(append_traceability(a.at(0), features_from(a.at(1)), features_from(a.at(2)),
                                                             a.as<Namespace>(3), a.text(4)))
                                        .new_ref()),
    PROBE_TREE(append_derivation, take(append_derivation(a.as<Model>(0), a.as<Namespace>(1), features_from(a.at(2)),
                                                         features_from(a.at(3))))
                                      .new_ref()),
    PROBE_TREE(find_metadata_definition, to_py(take(find_metadata_definition(a.as<Model>(0), a.text(1))))),
    PROBE_TREE(has_explicit_typing,
               [&] {
                   // The callee needs a named set to work with, which a single expression can't
                   // declare; hence the inner lambda that is called on the spot and captures a by
                   // reference.
                   ElementIdSet visited;
                   return to_py(take(has_explicit_typing(a.as<Feature>(0), visited)));
               }()),
    {"numeric_kind_from_typing", &run_numeric_kind},
    PROBE_TREE(is_boolean_feature,
               [&] {
                   // A separate empty set for this call, for the same reason as in
                   // has_explicit_typing.
                   ElementIdSet visited;
                   return to_py(take(is_boolean_feature(a.as<Feature>(0), visited)));
               }()),
    PROBE_TREE(feature_value_kind, to_py(take(feature_value_kind(a.as<Feature>(0))))),
    {"collect_row_elements", &run_collect_row_elements},
    PROBE_TREE(elements_from_objects, to_py(elements_from_objects(take(vec_from_sequence<kinds::Object>(a.at(0)))))),
    PROBE_TREE(quote_each, to_py(quote_each(labels_from(a.at(0))))),
    {"close_file_name_group", &run_close_file_name_group},
    {"present_value_texts", &run_present_value_texts},
    {"new_session_state", &run_session_state},
    {"name_range", &run_name_range},
    {"read_source_range", &run_source_range},
    {"element_source_link", &run_element_source_link},
    {"read_multiplicity_bounds", &run_multiplicity_bounds},
    PROBE_TREE(invalid_multiplicity_warning,
               warning_to_py(invalid_multiplicity_warning(static_cast<std::int32_t>(a.integer(0)),
                                                          static_cast<std::int32_t>(a.integer(1))))),
    {"library_elements_read_only_error", &run_read_only},
    {"split_image_links", &run_split_image_links},
    PROBE_TREE(derive_metadata_missing_error, to_py(tables_error_display(derive_metadata_missing_error()))),
};

#undef PROBE_TREE

} // namespace

// Entry point that picks a handler by the first argument. An empty tuple raises TypeError and an
// unknown name raises LookupError, so a misspelt operation is told apart from one that returned
// None.
PyObject* feature_tree(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        if (PyTuple_Size(args) < 1) pyapi::raise(PyExc_TypeError, "feature_tree() needs an operation name");
        // Relies on the size check above, because PyTuple_GetItem returns null for an index out of
        // range. The item is a borrowed reference owned by the tuple, so it isn't released here.
        std::string name = pyapi::value_or_raise(to_text(pyapi::Borrowed(PyTuple_GetItem(args, 0))));
        // Arguments receives the whole tuple, name included, while the handlers use index 0 for
        // the first operand after the name. release() hands the new reference to the Python
        // caller; without it the Ref would drop the result on return.
        for (const TreeEntry& entry : tree_entries)
            if (entry.name == name) return entry.run(Arguments(args)).release();
        pyapi::raise(PyExc_LookupError, "no feature tree operation named " + name);
    });
}

} // namespace bridge_probe
