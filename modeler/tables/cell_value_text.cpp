/*
 * Turns one model element into what a table cell needs: text, source elements, image segments,
 * notes and hints for editing. cell_value_text picks a helper by the column's representation, and
 * each helper fills a fresh ValueTextItem. An element that has nothing to show gives an item whose
 * has_text is false, not an error; flags such as edit_candidate may still be set on it. Evaluating
 * a feature's value is more lenient than the other reads: failed attempts are dropped and the next
 * way is tried.
 */
#include "modeler/tables/cell_value_text.hpp"

#include "modeler/bridge/expression_evaluation.hpp"
#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/mirrored_enums.hpp"
#include "modeler/bridge/named_casts.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/bridge/sequence_extraction.hpp"
#include "modeler/bridge/value_conversions.hpp"
#include "modeler/tables/attribute_conformance.hpp"
#include "modeler/tables/feature_value_kind.hpp"
#include "modeler/tables/multiplicity_bounds.hpp"
#include "modeler/tables/result_try.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace quarve::tables {

// The message is formatted before the name is moved into the note; a braced list is evaluated left
// to right, so the order of these two fields matters.
CellNote attribute_multiple_values_warning(std::string name) {
    return {CellNoteKind::AttributeMultipleValues,
            fmt::format("Attribute {} has multiple values but multiplicity allows only 1", name), std::move(name)};
}

CellNote multiple_documentation_match_warning(std::string name) {
    return {CellNoteKind::MultipleDocumentationMatch,
            fmt::format("Multiple documentation elements match name {}", name), std::move(name)};
}

// Tries the name attribute first, then the bool spelling, then str(). A name that is missing,
// None, empty or not convertible falls through to the next way.
std::string python_value_text(pyapi::Borrowed value) {
    if (pyapi::Ref name = pyapi::Ref::steal(PyObject_GetAttrString(value.get(), "name")); name.get() != nullptr) {
        if (name.get() != Py_None) {
            auto text = bridge::to_text(name);
            if (text && !text->empty()) return *text;
        }
    }
    // A failed attribute lookup leaves a Python exception pending, and PyObject_Str must not be
    // called with one set.
    PyErr_Clear();
    // This comes before str(), which would give True and False with capitals instead of the
    // lower-case spelling used here.
    if (Py_IS_TYPE(value.get(), &PyBool_Type)) return value.get() == Py_True ? "true" : "false";
    if (pyapi::Ref text = pyapi::Ref::steal(PyObject_Str(value.get())); text.get() != nullptr) {
        auto converted = bridge::to_text(text);
        if (converted) return *converted;
    }
    // Leaves no exception pending for the caller, who only sees an empty text.
    PyErr_Clear();
    return {};
}

// Only lists and tuples are taken apart; a string or another iterable counts as one value. [1, 2]
// gives the text "1, 2" and the count 2, while an empty list gives an empty text and the count 0,
// which feature_value_item treats as having no text.
std::pair<std::string, std::size_t> evaluated_value_text(pyapi::Borrowed value) {
    if (PyList_Check(value.get()) || PyTuple_Check(value.get())) {
        if (pyapi::Ref iterator = pyapi::Ref::steal(PyObject_GetIter(value.get())); iterator.get() != nullptr) {
            std::vector<std::string> texts;
            for (;;) {
                pyapi::Ref item = pyapi::Ref::steal(PyIter_Next(iterator.get()));
                if (item.get() == nullptr) {
                    // The end of the items, or a failed retrieval: an iterator that failed once may
                    // fail for ever, so the items so far are the text.
                    PyErr_Clear();
                    break;
                }
                texts.push_back(python_value_text(item));
            }
            return {fmt::format("{}", fmt::join(texts, ", ")), texts.size()};
        }
        // Without an iterator the list is shown as a whole by the line below, with the count 1.
        PyErr_Clear();
    }
    return {python_value_text(value), 1};
}

namespace {

// Shared body of the name-like representations; read is a function that returns an optional text
// or an error. An absent name gives a blank item without the element, whereas a name that is
// present but empty still counts as a text.
template <class Read>
TablesResult<ValueTextItem> name_item(bridge::ElementRef value, Read read) {
    ValueTextItem item;
    QUARVE_TABLES_TRY(text, read(value));
    if (!text) return item;
    item.text = std::move(*text);
    item.elements.push_back(value.to_owned());
    item.has_text = true;
    return item;
}

// The qualified name comes as a Python object, so its str() is taken. The result has the same
// shape as the plain name readers, which lets name_item use it directly.
TablesResult<std::optional<std::string>> qualified_name_of(bridge::ElementRef element) {
    QUARVE_TABLES_TRY(name, bridge::element_qualified_name(element));
    if (!name) return std::optional<std::string>();
    QUARVE_TABLES_TRY(text, bridge::object_str(name->object()));
    return std::optional<std::string>(std::move(text));
}

// The enumeration literals' names (and qualified names) an editor offers; a literal without a
// name is left out.
TablesResult<void> enumeration_choices(bridge::FeatureRef feature, ValueTextItem& item) {
    // The editor hint is chosen in a fixed order: named enumeration literals first, then
    // true/false, then the general value kind. The first that applies ends the method.
    std::vector<bridge::EnumerationDefinition> definitions;
    ElementIdSet visited;
    QUARVE_TABLES_TRY_VOID(collect_enumeration_definitions(feature, visited, definitions));
    std::vector<std::string> names;
    std::vector<std::string> qualified;
    for (const bridge::EnumerationDefinition& definition : definitions) {
        QUARVE_TABLES_TRY(values, bridge::py_getattr(definition.object(), "enumerated_values"));
        QUARVE_TABLES_TRY(iterator, bridge::or_type_error(bridge::cast_lazy_iterator_ref(values)));
        QUARVE_TABLES_TRY(literals, bridge::collect_vec<bridge::EnumerationUsage>(iterator.object()));
        for (const bridge::EnumerationUsage& literal : literals) {
            QUARVE_TABLES_TRY(name, bridge::element_name(literal.view()));
            if (!name) continue;
            QUARVE_TABLES_TRY(qualified_name, qualified_name_of(literal.view()));
            // The qualified list falls back on the plain name so that both lists keep the same
            // length and the same index means the same literal. The name must be copied here
            // before the next line moves it away.
            qualified.push_back(qualified_name ? std::move(*qualified_name) : *name);
            names.push_back(std::move(*name));
        }
    }
    // An enumeration whose literals all lack names offers nothing to choose from and goes on to
    // the boolean test like any other feature.
    if (!names.empty()) {
        item.option_names = std::move(names);
        item.option_qualified_names = std::move(qualified);
        item.value_kind = no_value_kind;
        return {};
    }
    // The boolean walk gets a set of its own, so ids recorded while looking for enumerations
    // cannot cut it short.
    ElementIdSet boolean_visited;
    QUARVE_TABLES_TRY(boolean, is_boolean_feature(feature, boolean_visited));
    if (boolean) {
        // Only the plain option names are set here; the qualified ones stay unset.
        item.option_names = std::vector<std::string>{"true", "false"};
        item.value_kind = boolean_value_kind;
        return {};
    }
    QUARVE_TABLES_TRY(kind, feature_value_kind(feature));
    item.value_kind = static_cast<std::uint8_t>(kind);
    return {};
}

// Collects the hints first and evaluates last, because the warning about too many values needs
// both the multiplicity and the notes gathered before it. An element that is not a feature gives a
// blank item.
TablesResult<ValueTextItem> feature_value_item(bridge::ElementRef value, bridge::StdlibRef stdlib,
                                               bridge::CompilerRef compiler) {
    ValueTextItem item;
    QUARVE_TABLES_TRY(feature, bridge::try_cast_feature(value));
    if (!feature) return item;
    bridge::FeatureRef f = feature->view();
    QUARVE_TABLES_TRY(attribute, bridge::try_cast_attribute_usage(value));
    item.edit_candidate = attribute.has_value();
    QUARVE_TABLES_TRY(bound, bridge::feature_feature_value(f));
    // Without a bound value the flag keeps its default of false, so it is true only for a value
    // that exists and is not marked as a default.
    if (bound) {
        QUARVE_TABLES_TRY(is_default, read_truth(bound->object(), "is_default"));
        item.non_default_value = !is_default;
    }
    QUARVE_TABLES_TRY(range, bridge::type_declared_multiplicity(f));
    // Becomes true only when the feature has its own range with cached bounds; in the other cases
    // the inherited multiplicity decides below.
    bool declared = false;
    if (range) {
        QUARVE_TABLES_TRY(cached, read_truth(range->object(), "has_cached_bounds"));
        if (cached) {
            declared = true;
            QUARVE_TABLES_TRY(bounds, read_multiplicity_bounds(range->object()));
            // A missing upper bound counts as many. So 0..1 is single-valued, 1..2 is
            // multi-valued, and a range without an upper bound is multi-valued too.
            item.multi_valued = !bounds.upper || *bounds.upper >= 2;
            for (MultiplicityWarning& warning : bounds.warnings)
                item.notes.push_back(
                    {CellNoteKind::InvalidMultiplicity, std::move(warning.message), {}, warning.lower, warning.upper});
        }
    }
    if (!declared) {
        ElementIdSet visited;
        QUARVE_TABLES_TRY(kind, inherited_multiplicity_kind(f, visited));
        item.multi_valued = kind == multiplicity_kind::multi;
    }
    QUARVE_TABLES_TRY_VOID(enumeration_choices(f, item));

    QUARVE_TABLES_TRY(expression, bridge::feature_feature_value_expression(f));
    // A feature without a value expression keeps the hints and notes gathered so far, but has
    // neither a text nor an element.
    if (!expression) return item;
    // Three tries, each failure dropped: as a string, as any value (checked against the
    // attribute's type), and with quantities.
    std::string text;
    // Stays 0 when all three tries fail, which later leaves has_text false.
    std::size_t count = 0;
    if (auto as_text = bridge::eval_this_evaluate_string(compiler, expression->view()); as_text && as_text->first) {
        text = std::move(*as_text->first);
        count = 1;
    } else if (auto plain = bridge::eval_this_evaluate(compiler, expression->view()); plain && plain->first) {
        // Only this branch checks the value against the attribute's type; the other two leave
        // conformance at its initial 2. Unlike a failed evaluation, a failure of the check itself
        // is not dropped but ends the method with an error.
        std::tie(text, count) = evaluated_value_text(*plain->first);
        QUARVE_TABLES_TRY(conforms, check_value_conformance(f, *plain->first));
        item.conformance = conforms;
    } else if (auto quantity = bridge::compiler_evaluate(compiler, expression->view(), stdlib);
               quantity && quantity->first) {
        std::tie(text, count) = evaluated_value_text(*quantity->first);
        item.quantity_value = true;
    }
    // When the bounds were already reported as invalid, a second note saying that only 1 value is
    // allowed would rest on those same bounds, so it is held back.
    bool invalid_multiplicity = std::ranges::any_of(
        item.notes, [](const CellNote& note) { return note.kind == CellNoteKind::InvalidMultiplicity; });
    // A value of [1, 2] on an attribute declared 0..1 has the count 2 and multi_valued false, and
    // so gets the warning.
    if (count > 1 && !item.multi_valued && !invalid_multiplicity) {
        QUARVE_TABLES_TRY(name, bridge::element_name(value));
        item.notes.push_back(attribute_multiple_values_warning(name.value_or("")));
    }
    // An empty list, or a value that could not be evaluated, has the count 0. The element is still
    // recorded below, so the item keeps its source even without a text.
    item.has_text = count > 0;
    if (item.has_text) item.text = std::move(text);
    item.elements.push_back(value.to_owned());
    return item;
}

// A feature whose direction is None gives a blank item, just like an element that is not a
// feature.
TablesResult<ValueTextItem> direction_item(bridge::ElementRef value) {
    ValueTextItem item;
    QUARVE_TABLES_TRY(feature, bridge::try_cast_feature(value));
    if (!feature) return item;
    QUARVE_TABLES_TRY(direction, bridge::py_getattr(feature->object(), "direction"));
    if (direction.get() == Py_None) return item;
    QUARVE_TABLES_TRY(kind, bridge::feature_direction_kind_from_py(direction));
    switch (kind) {
    case bridge::FeatureDirectionKind::In: item.text = "in"; break;
    case bridge::FeatureDirectionKind::Inout: item.text = "inout"; break;
    case bridge::FeatureDirectionKind::Out: item.text = "out"; break;
    }
    item.elements.push_back(value.to_owned());
    item.has_text = true;
    return item;
}

TablesResult<std::string> body_of(pyapi::Borrowed element) {
    QUARVE_TABLES_TRY(body, bridge::py_getattr(element, "body"));
    QUARVE_TABLES_TRY(text, bridge::to_text(body));
    return std::move(text);
}

// Drains the iterator into a vector of owned comments, which lets the callers move single comments
// into their items.
TablesResult<std::vector<bridge::Documentation>> documentation_of(bridge::ElementRef value) {
    QUARVE_TABLES_TRY(iterator, bridge::element_documentation(value));
    QUARVE_TABLES_TRY(comments, bridge::collect_documentation_vec(iterator.view()));
    return std::move(comments);
}

// Callers must pass at least one text, since has_text is set without a test. The texts are joined
// with a blank line between them, and the segments are cut from the joined text, so they cover the
// whole cell and stay empty when it holds no image reference.
void finish_text(ValueTextItem& item, const std::vector<std::string>& texts) {
    item.text = fmt::format("{}", fmt::join(texts, "\n\n"));
    item.segments = split_image_links(item.text);
    item.has_text = true;
}

TablesResult<ValueTextItem> documentation_item(bridge::ElementRef value) {
    ValueTextItem item;
    QUARVE_TABLES_TRY(comments, documentation_of(value));
    std::vector<std::string> texts;
    for (bridge::Documentation& comment : comments) {
        QUARVE_TABLES_TRY(body, body_of(comment.object()));
        // A comment with an empty body is left out of both lists, which keeps item.elements in
        // step with the texts that were joined.
        if (body.empty()) continue;
        texts.push_back(std::move(body));
        // The body has to be read before this line, because the comment is moved into the item
        // here.
        item.elements.push_back(bridge::upcast_into_element(std::move(comment)));
    }
    if (texts.empty()) return ValueTextItem();
    finish_text(item, texts);
    return item;
}

// Shows the comments with the wanted name, or the unnamed ones when the name is missing or empty.
// Several matches are joined into one text and reported with a note.
TablesResult<ValueTextItem> specific_documentation_item(bridge::ElementRef value,
                                                        const std::optional<std::string>& wanted) {
    ValueTextItem item;
    QUARVE_TABLES_TRY(type, bridge::try_cast_type(value));
    bool is_type = type.has_value();
    QUARVE_TABLES_TRY(comments, documentation_of(value));
    bool named = wanted && !wanted->empty();
    std::vector<std::string> texts;
    for (bridge::Documentation& comment : comments) {
        QUARVE_TABLES_TRY(name_object, bridge::py_getattr(comment.object(), "name"));
        QUARVE_TABLES_TRY(name, bridge::to_optional_text(name_object));
        // With the wanted name Notes, only comments called exactly Notes pass; with no wanted
        // name, a comment passes only if it has no name at all.
        if (named ? name != *wanted : name.has_value()) continue;
        QUARVE_TABLES_TRY(body, body_of(comment.object()));
        if (body.empty()) continue;
        texts.push_back(std::move(body));
        item.elements.push_back(bridge::upcast_into_element(std::move(comment)));
    }
    // Matches with empty bodies were skipped above, so they count as no match here.
    if (texts.empty()) {
        item.edit_candidate = is_type;
        return item;
    }
    if (texts.size() >= 2) item.notes.push_back(multiple_documentation_match_warning(wanted.value_or("(unnamed)")));
    finish_text(item, texts);
    // Joined text from two or more comments cannot be traced back to a single one, so it is no
    // edit candidate. A type with no match or with exactly one is.
    item.edit_candidate = is_type && texts.size() == 1;
    return item;
}

// Shows the body of the first owned textual representation in the wanted language. Later matches
// are ignored without a note, and an empty body still counts as a text, both unlike the
// documentation columns.
TablesResult<ValueTextItem> language_item(bridge::ElementRef value, const std::optional<std::string>& language) {
    ValueTextItem item;
    QUARVE_TABLES_TRY(cast,
                      bridge::py_call_method1(value.object(), "try_cast", bridge::constraint_usage_type_object()));
    QUARVE_TABLES_TRY(constraint, bridge::or_type_error(bridge::cast_optional_constraint_usage(cast)));
    // Set before the search, so a constraint usage without a matching representation is still an
    // edit candidate. A language that is given but empty rules it out; one that is not given does
    // not.
    item.edit_candidate = constraint.has_value() && (!language || !language->empty());
    QUARVE_TABLES_TRY(iterator, bridge::element_owned_elements(value));
    QUARVE_TABLES_TRY(owned, bridge::collect_element_vec(iterator.view()));
    for (const bridge::Element& element : owned) {
        QUARVE_TABLES_TRY(textual, bridge::py_call_method1(element.object(), "try_cast",
                                                           bridge::textual_representation_type_object()));
        QUARVE_TABLES_TRY(representation, bridge::or_type_error(bridge::cast_optional_textual_representation(textual)));
        if (!representation) continue;
        QUARVE_TABLES_TRY(language_object, bridge::py_getattr(representation->object(), "language"));
        QUARVE_TABLES_TRY(found_language, bridge::to_text(language_object));
        // The comparison is exact, including case. Without a wanted language the first
        // representation found is taken, whatever its language.
        if (language && found_language != *language) continue;
        QUARVE_TABLES_TRY(body, body_of(representation->object()));
        item.text = std::move(body);
        item.segments = split_image_links(item.text);
        item.elements.push_back(element.view().to_owned());
        item.has_text = true;
        return item;
    }
    return item;
}

} // namespace

// The text parameter is read only by the specific documentation and language columns, and the
// standard library and compiler only by the feature value column.
TablesResult<ValueTextItem> cell_value_text(bridge::ElementRef value, ColRep representation,
                                            const std::optional<std::string>& text_parameter, bridge::StdlibRef stdlib,
                                            bridge::CompilerRef compiler) {
    switch (representation) {
    case col_rep::declared_name: return name_item(value, bridge::element_declared_name);
    case col_rep::name: return name_item(value, bridge::element_name);
    case col_rep::declared_short_name: return name_item(value, bridge::element_declared_short_name);
    case col_rep::short_name: return name_item(value, bridge::element_short_name);
    case col_rep::qualified_name: return name_item(value, qualified_name_of);
    case col_rep::feature_value: return feature_value_item(value, stdlib, compiler);
    case direction_representation: return direction_item(value);
    case col_rep::documentation: return documentation_item(value);
    case col_rep::specific_documentation: return specific_documentation_item(value, text_parameter);
    case col_rep::language: return language_item(value, text_parameter);
    // An unknown representation is reported as an internal error, so it cannot pass for a cell
    // that is merely blank.
    default: return std::unexpected(TablesError::internal(fmt::format("unknown representation {}", representation)));
    }
}

} // namespace quarve::tables
