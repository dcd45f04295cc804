/*
 * Gives typed, read-only access to one node of a document's arena. An item holds no value itself:
 * each query looks its node up through the document by id and generation, then inspects the node's
 * variant. Scalar getters answer a mismatch with null or nothing, while table and array operations
 * throw InternalError, so callers check the kind first. Child items are built from the ids stored
 * in array and table nodes, and `to_value` walks them recursively to make a detached copy.
 */
#include "platform/toml/item.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/toml/document.hpp"

namespace platform::toml {
namespace {

template <class T>
const T& expect(const detail::Node& node, const char* what) {
    const T* data = std::get_if<T>(&node.data);
    if (!data) throw InternalError(std::string("a TOML item is not ") + what);
    return *data;
}

} // namespace

Item::Item(const Document& document, detail::NodeId id)
    : document_(&document), id_(id), generation_(document.generation()) {}

const detail::Node& Item::node() const { return document_->node(id_, generation_); }

// The variant's alternatives stand in the order of ValueKind, so the index is the kind: a node
// holding an `std::int64_t` has index 1, which is Integer. Reordering either list alone would
// mislabel values.
ValueKind Item::kind() const { return static_cast<ValueKind>(node().data.index()); }

bool Item::is_array_of_tables() const {
    const auto* array = std::get_if<detail::ArrayNode>(&node().data);
    return array && array->of_tables;
}

TableKind Item::table_kind() const { return expect<detail::TableNode>(node(), "a table").kind; }

std::optional<Span> Item::span() const { return node().span; }

std::string_view Item::text() const {
    // The root, implicit and dotted tables and arrays of tables have no span and give an empty
    // view. A span of 6 to 9 gives the three bytes from offset 6, as a view into the document's
    // text.
    const auto span = node().span;
    if (!span) return {};
    return std::string_view(document_->text()).substr(span->start, span->end - span->start);
}

std::string_view Item::decorated_text() const {
    const Span span = node().decorated;
    return std::string_view(document_->text()).substr(span.start, span.end - span.start);
}

const std::string* Item::as_string() const { return std::get_if<std::string>(&node().data); }

std::optional<std::int64_t> Item::as_integer() const {
    const auto* value = std::get_if<std::int64_t>(&node().data);
    return value ? std::optional(*value) : std::nullopt;
}

std::optional<double> Item::as_float() const {
    const auto* value = std::get_if<double>(&node().data);
    return value ? std::optional(*value) : std::nullopt;
}

std::optional<bool> Item::as_bool() const {
    const auto* value = std::get_if<bool>(&node().data);
    return value ? std::optional(*value) : std::nullopt;
}

const Datetime* Item::as_datetime() const { return std::get_if<Datetime>(&node().data); }

std::size_t Item::size() const {
    if (const auto* array = std::get_if<detail::ArrayNode>(&node().data)) return array->items.size();
    return expect<detail::TableNode>(node(), "an array or a table").entries.size();
}

Item Item::operator[](std::size_t index) const {
    const auto& items = expect<detail::ArrayNode>(node(), "an array").items;
    // An index equal to the size is already out of range, so an empty array rejects index 0.
    if (index >= items.size()) throw InternalError("TOML array index out of range");
    return Item(*document_, items[index]);
}

std::optional<Item> Item::get(std::string_view key) const {
    const auto* entry = expect<detail::TableNode>(node(), "a table").find(key);
    return entry ? std::optional(Item(*document_, entry->value)) : std::nullopt;
}

std::vector<TableEntry> Item::entries() const {
    std::vector<TableEntry> out;
    for (const auto& entry : expect<detail::TableNode>(node(), "a table").entries)
        out.push_back(TableEntry{entry.key, entry.key_span, Item(*document_, entry.value)});
    return out;
}

Value Item::to_value() const {
    return std::visit(
        [this](const auto& data) -> Value {
            using T = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<T, detail::ArrayNode>) {
                Array items;
                for (std::size_t i = 0; i < data.items.size(); ++i)
                    items.push_back((*this)[i].to_value());
                return Value(std::move(items));
            } else if constexpr (std::is_same_v<T, detail::TableNode>) {
                Table table;
                for (const auto& entry : entries())
                    table.insert_or_assign(std::string(entry.key), entry.value.to_value());
                return Value(std::move(table));
            } else {
                return Value(data);
            }
        },
        node().data);
}

} // namespace platform::toml
