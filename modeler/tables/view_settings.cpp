/*
 * Reads the settings of table views and columns by evaluating the value expressions of model
 * features. The view readers list own features ahead of inherited ones, except for the row height,
 * which looks at own features only. They pick a feature by exact name and evaluate its value with
 * a compiler made for that read. Failures in reading the model travel back as errors, while a
 * failed boolean, integer or text evaluation only counts as no value. The last function evaluates
 * nothing and looks up a member of the library definition instead.
 */
#include "modeler/tables/view_settings.hpp"

#include "modeler/bridge/expression_evaluation.hpp"
#include "modeler/bridge/lazy_collections.hpp"
#include "modeler/bridge/member_lookups.hpp"
#include "modeler/bridge/package_downcasts.hpp"
#include "modeler/bridge/property_getters.hpp"
#include "modeler/tables/column_reads.hpp"
#include "modeler/tables/evaluator_limits.hpp"
#include "modeler/tables/support_routines.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace quarve::tables {
namespace {

using Text = std::optional<std::string>;

// The view's own features, then its inherited ones: a value the view sets itself wins over the
// library's default, which the view inherits.
pyapi::PyResult<std::vector<bridge::Feature>> own_then_inherited_features(bridge::TypeRef view) {
    auto own = collected_features(bridge::type_features(view));
    if (!own) return own;
    auto inherited = collected_features(bridge::type_inherited_features(view));
    if (!inherited) return inherited;
    // Nothing is deduplicated: when an own and an inherited feature share a name, both stay in the
    // list, and the readers that try several candidates depend on that to fall back.
    own->reserve(own->size() + inherited->size());
    std::move(inherited->begin(), inherited->end(), std::back_inserter(*own));
    return own;
}

// The element as an attribute usage named exactly `name`, or nothing.
pyapi::PyResult<std::optional<bridge::AttributeUsage>> attribute_named(bridge::ElementRef element,
                                                                       std::string_view name) {
    using Result = std::optional<bridge::AttributeUsage>;
    auto attribute = bridge::try_cast_attribute_usage(element);
    // Passes on a failed cast as an error and an element of another kind as an empty optional, so
    // only attribute usages have their name read.
    if (!attribute || !*attribute) return attribute;
    auto own_name = bridge::element_name(**attribute);
    if (!own_name) return std::unexpected(std::move(own_name.error()));
    if (!*own_name || **own_name != name) return Result();
    return attribute;
}

pyapi::PyResult<bridge::Compiler> new_compiler() {
    return bridge::new_expression_compiler(evaluator_steps, evaluator_depth);
}

// str() of the value's `name` attribute; nothing when either step fails.
Text str_of_name_attribute(pyapi::Borrowed value) {
    auto name = bridge::py_getattr(value, "name");
    if (!name) return std::nullopt;
    pyapi::Ref text = pyapi::Ref::steal(PyObject_Str(name->get()));
    if (!text) {
        // The failed `str()` call leaves its exception set; it must go before an empty value is
        // returned, or later Python calls would run with it pending.
        PyErr_Clear();
        return std::nullopt;
    }
    auto converted = bridge::to_text(text);
    if (!converted) return std::nullopt;
    return std::move(*converted);
}

// The first attribute named `name` decides, whatever it gives.
template <class W>
TablesResult<std::optional<Text>> first_named_attribute_text(const std::vector<W>& elements, std::string_view name) {
    // The outer optional tells whether an attribute of that name exists, the inner one whether it
    // gave a text. An attribute without a value expression thus gives a filled outer optional
    // around an empty text, and the search stops there.
    for (const W& element : elements) {
        auto attribute = attribute_named(element, name);
        if (!attribute) return std::unexpected(std::move(attribute.error()));
        if (!*attribute) continue;
        auto text = read_attribute_text(**attribute);
        if (!text) return std::unexpected(std::move(text.error()));
        return std::optional<Text>(std::move(*text));
    }
    return std::optional<Text>();
}

// The first value `evaluate` gives for an attribute named `name` that has a value expression,
// each evaluated by a fresh compiler. An evaluation that fails or gives nothing moves on to the
// next attribute; failures of the reads around it are returned.
template <class T>
TablesResult<std::optional<T>> first_evaluated(const std::vector<bridge::Feature>& features, std::string_view name,
                                               std::optional<T> (*evaluate)(bridge::CompilerRef,
                                                                            bridge::ExpressionRef)) {
    for (const bridge::Feature& feature : features) {
        auto attribute = attribute_named(feature, name);
        if (!attribute) return std::unexpected(std::move(attribute.error()));
        if (!*attribute) continue;
        auto expression = bridge::feature_feature_value_expression(**attribute);
        if (!expression) return std::unexpected(std::move(expression.error()));
        // An attribute declared without a value cannot decide, so a view that redeclares a setting
        // without one can still get the inherited value.
        if (!*expression) continue;
        auto compiler = new_compiler();
        if (!compiler) return std::unexpected(std::move(compiler.error()));
        // Tests whether a value is present, not whether it is true: an own attribute that
        // evaluates to `false` ends the search even if an inherited one would give `true`.
        if (std::optional<T> value = evaluate(compiler->view(), **expression)) return value;
    }
    return std::optional<T>();
}

// Folds three outcomes into nothing: a failed evaluation, one without a value, and a value
// `to_bool` refuses. `first_evaluated` then moves on to the next candidate.
std::optional<bool> boolean_value(bridge::CompilerRef compiler, bridge::ExpressionRef expression) {
    auto value = bridge::eval_this_evaluate(compiler, expression);
    if (!value || !value->first) return std::nullopt;
    auto flag = bridge::to_bool(*value->first);
    if (!flag) return std::nullopt;
    return *flag;
}

std::optional<std::int64_t> integer_value(bridge::CompilerRef compiler, bridge::ExpressionRef expression) {
    auto value = bridge::eval_this_evaluate_integer(compiler, expression);
    if (!value) return std::nullopt;
    return value->first;
}

// The elements of a `columnOrder` value: every element of a list or tuple (other items are
// skipped), or the value itself when it is an element; nothing for any other value.
pyapi::PyResult<std::optional<std::vector<bridge::Element>>> listed_elements(pyapi::Borrowed value) {
    using Result = std::optional<std::vector<bridge::Element>>;
    std::vector<bridge::Element> elements;
    // Subclasses of list and tuple pass this test too. An empty list gives a present but empty
    // vector, while a value that is neither a sequence of these kinds nor an element gives
    // nothing.
    if (!PyList_Check(value.get()) && !PyTuple_Check(value.get())) {
        auto single = bridge::cast_element(value);
        if (!single) return Result();
        elements.push_back(std::move(*single));
        return Result(std::move(elements));
    }
    pyapi::Ref iterator = pyapi::Ref::steal(PyObject_GetIter(value.get()));
    if (!iterator) return pyapi::fetch_error();
    for (;;) {
        auto item = bridge::next_item(iterator);
        if (!item) return std::unexpected(std::move(item.error()));
        if (!*item) break;
        if (auto element = bridge::cast_element(**item)) elements.push_back(std::move(*element));
    }
    return Result(std::move(elements));
}

} // namespace

TablesResult<bool> evaluate_expression(bridge::TypeRef view, std::string_view name) {
    auto features = own_then_inherited_features(view);
    if (!features) return std::unexpected(std::move(features.error()));
    auto flag = first_evaluated(*features, name, &boolean_value);
    if (!flag) return std::unexpected(std::move(flag.error()));
    return flag->value_or(false);
}

TablesResult<Text> read_view_text_setting(bridge::TypeRef view, std::string_view name) {
    auto features = own_then_inherited_features(view);
    if (!features) return std::unexpected(std::move(features.error()));
    for (const bridge::Feature& feature : *features) {
        auto attribute = attribute_named(feature, name);
        if (!attribute) return std::unexpected(std::move(attribute.error()));
        if (!*attribute) continue;
        auto text = read_attribute_text(**attribute);
        // Stops on an error as well as on a text; only an attribute read without failure and
        // without text lets the loop go on. In `read_column_text_setting` the first attribute of
        // the name ends the search instead.
        if (!text || *text) return text;
    }
    return Text();
}

TablesResult<Text> read_attribute_text(bridge::AttributeUsageRef attribute) {
    auto expression = bridge::feature_feature_value_expression(attribute);
    if (!expression) return std::unexpected(std::move(expression.error()));
    if (!*expression) return Text();
    auto compiler = new_compiler();
    if (!compiler) return std::unexpected(std::move(compiler.error()));
    auto text = bridge::eval_this_evaluate_string(compiler->view(), **expression);
    // A failed string evaluation is not an error here, since the same expression may still give an
    // enumeration literal or another object, which the second evaluation fetches as it is.
    if (text && text->first) return std::move(text->first);
    // Not a string: an enumeration literal reads as its name, anything else as its `name`.
    auto raw = bridge::eval_this_evaluate(compiler->view(), **expression);
    if (!raw || !raw->first) return Text();
    pyapi::Borrowed value = *raw->first;
    if (bridge::is_enumeration_usage(value)) {
        auto name = bridge::element_name(bridge::expect_upcast(bridge::cast_enumeration_usage_ref(value)));
        if (!name) return std::unexpected(std::move(name.error()));
        // A literal without a name falls through to the `name` attribute lookup below.
        if (*name) return std::move(*name);
    }
    return str_of_name_attribute(value);
}

// Searches the body elements first and reads the Python `features` attribute only when no body
// attribute has the name. A body attribute that gives no text therefore hides a feature of the
// same name.
TablesResult<Text> read_column_text_setting(bridge::NamespaceRef column, std::string_view name) {
    auto members = body_elements(column);
    if (!members) return std::unexpected(std::move(members.error()));
    auto found = first_named_attribute_text(*members, name);
    if (!found) return std::unexpected(std::move(found.error()));
    if (*found) return std::move(**found);

    auto features_value = bridge::py_getattr(column.object(), "features");
    if (!features_value) return std::unexpected(std::move(features_value.error()));
    auto iterator = bridge::or_type_error(bridge::cast_lazy_iterator_ref(*features_value));
    if (!iterator) return std::unexpected(std::move(iterator.error()));
    auto features = bridge::collect_feature_vec(*iterator);
    if (!features) return std::unexpected(std::move(features.error()));
    found = first_named_attribute_text(*features, name);
    if (!found) return std::unexpected(std::move(found.error()));
    if (*found) return std::move(**found);
    return Text();
}

// Finds and evaluates `columnOrder`, matches the listed elements to the compiled columns by
// element id, then moves the tree column to the front. With columns A (id 1), B (id 2) and tree
// column T (id 3), an order listing 2, 3, 1 gives B, T, A and finally T, B, A.
TablesResult<std::optional<std::vector<std::string>>> read_column_order(bridge::TypeRef view,
                                                                        std::span<const ColumnOrderKey> columns) {
    using Result = std::optional<std::vector<std::string>>;
    auto features = own_then_inherited_features(view);
    if (!features) return std::unexpected(std::move(features.error()));
    // Points into `features`, which must stay unchanged until the evaluation below is done. The
    // first feature of the name decides, so an own `columnOrder` without a value hides an
    // inherited one.
    const bridge::Feature* order = nullptr;
    for (const bridge::Feature& feature : *features) {
        auto name = bridge::element_name(feature);
        if (!name) return std::unexpected(std::move(name.error()));
        if (*name && **name == "columnOrder") {
            order = &feature;
            break;
        }
    }
    if (order == nullptr) return Result();
    auto expression = bridge::feature_feature_value_expression(*order);
    if (!expression) return std::unexpected(std::move(expression.error()));
    if (!*expression) return Result();
    auto compiler = new_compiler();
    if (!compiler) return std::unexpected(std::move(compiler.error()));
    auto keywords = bridge::new_keywords();
    if (!keywords) return std::unexpected(std::move(keywords.error()));
    auto scoped = bridge::set_scope_kwarg(*keywords, order->object());
    if (!scoped) return std::unexpected(std::move(scoped.error()));
    // `evaluate_feature` evaluates the value of the feature it is given, not a bare expression.
    auto raw = bridge::compiler_evaluate_feature(compiler->view(), *order, *keywords);
    if (!raw) return std::unexpected(std::move(raw.error()));
    auto unpacked = bridge::extract_value_and_object(*raw);
    // Failures before this step are returned as errors; here a result that cannot be unpacked or
    // holds no value means there is no order.
    if (!unpacked || !unpacked->first) return Result();
    auto listed = listed_elements(*unpacked->first);
    if (!listed) return std::unexpected(std::move(listed.error()));
    if (!*listed) return Result();

    // Two columns with one id: the later one names it.
    std::unordered_map<std::string_view, std::string_view> names_by_id;
    // Keys and values are views of the text behind `columns`, so that text must stay alive and
    // unchanged during the call. A column without an id cannot be matched and can enter the result
    // only as the tree column.
    for (const ColumnOrderKey& column : columns)
        if (column.column_id) names_by_id[*column.column_id] = column.name;
    std::vector<std::string> names;
    for (const bridge::Element& element : **listed) {
        auto id = bridge::element_element_id(element);
        if (!id) return std::unexpected(std::move(id.error()));
        auto named = names_by_id.find(id->text());
        if (named != names_by_id.end()) names.emplace_back(named->second);
    }
    // Tested before the tree column is added; otherwise an order that matches no column would come
    // back as the tree column alone.
    if (names.empty()) return Result();
    auto tree = std::find_if(columns.begin(), columns.end(), [](const ColumnOrderKey& c) { return c.is_tree_column; });
    if (tree != columns.end()) {
        // Erasing first keeps the tree column from appearing twice; if the order did not list it,
        // it is added all the same.
        std::erase(names, tree->name);
        names.emplace(names.begin(), tree->name);
    }
    return Result(std::move(names));
}

TablesResult<std::int32_t> read_max_row_height(bridge::TypeRef view) {
    auto features = collected_features(bridge::type_features(view));
    if (!features) return std::unexpected(std::move(features.error()));
    auto height = first_evaluated(*features, "maxRowHeight", &integer_value);
    if (!height) return std::unexpected(std::move(height.error()));
    if (!*height) return default_max_row_height;
    // Compares in 64 bits before the cast: 2147483647 is kept, while 2147483648 would not fit and
    // gives 125.
    bool fits =
        **height >= std::numeric_limits<std::int32_t>::min() && **height <= std::numeric_limits<std::int32_t>::max();
    return fits ? static_cast<std::int32_t>(**height) : default_max_row_height;
}

// An empty result has two causes: the `TableView` definition is no namespace, or the lookup gives
// no member.
TablesResult<std::optional<bridge::Element>> table_view_column_views(const ViewDefinitions& definitions) {
    using Result = std::optional<bridge::Element>;
    auto scope = bridge::try_cast_namespace(definitions.table_view);
    if (!scope) return std::unexpected(std::move(scope.error()));
    if (!*scope) return Result();
    auto member = bridge::namespace_get_member((*scope)->view(), "columnViews");
    if (!member) return std::unexpected(std::move(member.error()));
    return std::move(*member);
}

} // namespace quarve::tables
