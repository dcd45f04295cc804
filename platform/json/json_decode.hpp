#pragma once

#include "platform/json/byte_source.hpp"
#include "platform/json/decoder.hpp"
#include "platform/json/json_error.hpp"
#include "platform/json/json_value.hpp"
#include "platform/json/json_writer.hpp"
#include "platform/json/ordered_map.hpp"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::json {

// How a type is decoded when a field names no decoder of its own. Records add a
// specialisation that calls their Record's decode().
template <class T>
struct Decode;

template <>
struct Decode<std::string> {
    static Result<std::string> decode(Decoder& d) { return d.string(); }
};

template <>
struct Decode<bool> {
    static Result<bool> decode(Decoder& d) { return d.boolean(); }
};

template <>
struct Decode<std::uint64_t> {
    static Result<std::uint64_t> decode(Decoder& d) {
        return d.unsigned_integer("u64", 0, std::numeric_limits<std::uint64_t>::max());
    }
};

template <>
struct Decode<std::uint32_t> {
    static Result<std::uint32_t> decode(Decoder& d) {
        auto value = d.unsigned_integer("u32", 0, std::numeric_limits<std::uint32_t>::max());
        if (!value) return std::unexpected(value.error());
        return static_cast<std::uint32_t>(*value);
    }
};

template <>
struct Decode<std::int64_t> {
    static Result<std::int64_t> decode(Decoder& d) {
        return d.signed_integer("i64", std::numeric_limits<std::int64_t>::min(),
                                std::numeric_limits<std::int64_t>::max());
    }
};

template <>
struct Decode<double> {
    static Result<double> decode(Decoder& d) { return d.floating(); }
};

template <>
struct Decode<Value> {
    static Result<Value> decode(Decoder& d) { return d.value(); }
};

// `null` reads as absent.
template <class T>
struct Decode<std::optional<T>> {
    static Result<std::optional<T>> decode(Decoder& d) {
        auto is_null = d.null();
        if (!is_null) return std::unexpected(is_null.error());
        if (*is_null) return std::optional<T>();
        auto value = Decode<T>::decode(d);
        if (!value) return std::unexpected(value.error());
        return std::optional<T>(std::move(*value));
    }
};

// An array, each element read by `element` (Decoder& → Result<T>).
template <class T, class F>
Result<std::vector<T>> decode_list(Decoder& d, F&& element) {
    std::vector<T> items;
    auto visited = d.sequence("a sequence", [&](SeqAccess& seq) -> Result<void> {
        for (;;) {
            auto more = seq.next_element();
            if (!more) return std::unexpected(more.error());
            if (!*more) return {};
            auto item = element(d);
            if (!item) return std::unexpected(item.error());
            items.push_back(std::move(*item));
        }
    });
    if (!visited) return std::unexpected(visited.error());
    return items;
}

template <class T>
struct Decode<std::vector<T>> {
    static Result<std::vector<T>> decode(Decoder& d) { return decode_list<T>(d, &Decode<T>::decode); }
};

// Each member of an object in turn: its key accepted by `check_key` (const std::string& →
// Result<void>) as it is read, then `visit` (std::string& key → Result<void>) reads its value from
// `d`, and may take the key.
template <class V, class K>
Result<void> decode_members(Decoder& d, V&& visit, K&& check_key) {
    return d.object("a map", [&](MapAccess& map) -> Result<void> {
        std::string key;
        for (;;) {
            auto more = map.next_key(key);
            if (!more) return std::unexpected(more.error());
            if (!*more) return {};
            if (auto accepted = check_key(key); !accepted) return accepted;
            if (auto colon = map.begin_value(); !colon) return colon;
            if (auto visited = visit(key); !visited) return visited;
        }
    });
}

template <class V>
Result<void> decode_members(Decoder& d, V&& visit) {
    return decode_members(d, std::forward<V>(visit), [](const std::string&) -> Result<void> { return {}; });
}

// An object read into an insertion-ordered map, each key accepted by `check_key`
// (const std::string& → Result<void>) as it is read and each value read by `value`
// (Decoder& → Result<T>); a repeated key keeps its first position and takes the last value.
template <class T, class F, class K>
Result<OrderedMap<T>> decode_checked_map(Decoder& d, F&& value, K&& check_key) {
    OrderedMap<T> entries;
    auto visited = decode_members(
        d,
        [&](std::string& key) -> Result<void> {
            auto item = value(d);
            if (!item) return std::unexpected(item.error());
            entries.insert_or_assign(std::move(key), std::move(*item));
            return {};
        },
        check_key);
    if (!visited) return std::unexpected(visited.error());
    return entries;
}

// An object read into an insertion-ordered map, every key accepted.
template <class T, class F>
Result<OrderedMap<T>> decode_map(Decoder& d, F&& value) {
    return decode_checked_map<T>(d, std::forward<F>(value), [](const std::string&) { return Result<void>(); });
}

template <class T>
struct Decode<OrderedMap<T>> {
    static Result<OrderedMap<T>> decode(Decoder& d) { return decode_map<T>(d, &Decode<T>::decode); }
};

// Reads `source` whole: one value decoded by `decoder` (Decoder& → Result<T>), then only
// whitespace. Every error but a failure of the source ends with its position.
template <class F>
auto decode(ByteSource& source, F&& decoder) -> decltype(decoder(std::declval<Decoder&>())) {
    Decoder d(source);
    auto result = decoder(d);
    if (!result) return std::unexpected(d.positioned(std::move(result.error())));
    if (auto end = d.end(); !end) return std::unexpected(end.error());
    return result;
}

template <class F>
auto decode(std::string_view text, F&& decoder) -> decltype(decoder(std::declval<Decoder&>())) {
    MemorySource source(text);
    return decode(source, std::forward<F>(decoder));
}

inline Result<Value> parse(ByteSource& source) {
    return decode(source, [](Decoder& d) { return d.value(); });
}

inline Result<Value> parse(std::string_view text) {
    MemorySource source(text);
    return parse(source);
}

// Decodes text that the program holds rather than reads (a kept value, a buffered entry):
// its errors carry no position, since the user never saw that text.
template <class F>
auto decode_unpositioned(std::string_view text, F&& decoder) -> decltype(decoder(std::declval<Decoder&>())) {
    MemorySource source(text);
    Decoder d(source, false);
    auto result = decoder(d);
    if (!result) return result;
    if (auto end = d.end(); !end) return std::unexpected(end.error());
    return result;
}

// Decodes a value held in memory, as if it were read from its text.
template <class F>
auto decode_value(const Value& value, F&& decoder) -> decltype(decoder(std::declval<Decoder&>())) {
    return decode_unpositioned(to_compact_string(value), std::forward<F>(decoder));
}

// An enumeration whose forms are tried in order on the same value; the first that accepts it
// wins and the reasons of the others are dropped. When none does: "data did not match any
// variant of untagged enum {enum_name}". Each form reads one whole value when it accepts it.
template <class T>
Result<T> decode_untagged(Decoder& d, std::string_view enum_name,
                          std::initializer_list<FunctionRef<Result<T>(Decoder&)>> variants) {
    const auto no_match = [&] {
        return std::unexpected(Error::data("data did not match any variant of untagged enum " + std::string(enum_name)));
    };
    if (d.can_go_back()) {
        // Each form reads the value in place and a refused one is undone, so the usual case,
        // the first form, reads it once.
        const Decoder::Mark start = d.mark();
        for (const auto& variant : variants) {
            auto decoded = variant(d);
            if (decoded) return decoded;
            d.go_back(start);
        }
        // A fault of the text itself is reported as such, before the refusal of every form.
        if (auto checked = d.skip(); !checked) return std::unexpected(checked.error());
        return no_match();
    }
    auto text = d.raw_value();
    if (!text) return std::unexpected(text.error());
    for (const auto& variant : variants) {
        auto decoded = decode_unpositioned(*text, variant);
        if (decoded) return decoded;
    }
    return no_match();
}

} // namespace platform::json
