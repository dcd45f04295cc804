#pragma once

#include "platform/json/json_decode.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform::json {

// When a field may be left out.
enum class Presence {
    Required,  // always: "missing field `{}`" in an object, "invalid length" in an array
    Optional,  // may be missing from an object (the member keeps its default); required in an array
    Defaulted, // may be missing from an object and from the end of an array
};

template <class T>
struct Field {
    std::string key;
    Presence presence;
    std::function<Result<void>(Decoder&, T&)> decode;
};

namespace detail {

template <class T, class M, class F>
Field<T> make_field(std::string key, Presence presence, M T::*member, F decoder) {
    return Field<T>{std::move(key), presence, [member, decoder](Decoder& d, T& record) -> Result<void> {
                        auto value = decoder(d);
                        if (!value) return std::unexpected(value.error());
                        record.*member = std::move(*value);
                        return {};
                    }};
}

} // namespace detail

// Field helpers: the key, the member it fills and, optionally, the decoder of its value
// (Decoder& → Result<M>); without one, Decode<M> reads it.
template <class T, class M, class F = decltype(&Decode<M>::decode)>
Field<T> required(std::string key, M T::*member, F decoder = &Decode<M>::decode) {
    return detail::make_field(std::move(key), Presence::Required, member, std::move(decoder));
}
template <class T, class M, class F = decltype(&Decode<M>::decode)>
Field<T> optional(std::string key, M T::*member, F decoder = &Decode<M>::decode) {
    return detail::make_field(std::move(key), Presence::Optional, member, std::move(decoder));
}
template <class T, class M, class F = decltype(&Decode<M>::decode)>
Field<T> defaulted(std::string key, M T::*member, F decoder = &Decode<M>::decode) {
    return detail::make_field(std::move(key), Presence::Defaulted, member, std::move(decoder));
}

// The description of a record read from an object (keys matched exactly, unknown keys skipped,
// "duplicate field `{}`", the first "missing field `{}`" in field order) or from an array of its
// fields in order ("invalid length {}, expected struct {} with {} element(s)"; more elements than
// fields are "trailing characters"). Anything else: "invalid type: {}, expected struct {}".
//
//     const json::Record<Checksum> kChecksum("InterchangeProjectChecksumRaw",
//         {json::required("value", &Checksum::value), json::required("algorithm", &Checksum::algorithm)});
template <class T>
class Record {
public:
    Record(std::string name, std::vector<Field<T>> fields)
        : expected_("struct " + name), length_expected_(fmt::format("struct {} with {} element{}", name, fields.size(),
                                                                    fields.size() == 1 ? "" : "s")),
          fields_(std::move(fields)) {}

    // Keeps unknown keys and their values in `member`, in first-seen order. Such a record is
    // read from an object only.
    Record& keep_unknown(Object T::*member) {
        unknown_ = member;
        return *this;
    }

    Result<T> decode(Decoder& d) const {
        T record{};
        auto as_map = [&](MapAccess& map) { return from_map(map, record); };
        auto as_seq = [&](SeqAccess& seq) { return from_seq(seq, record); };
        auto visited = unknown_ ? d.object(expected_, as_map) : d.record(expected_, as_map, as_seq);
        if (!visited) return std::unexpected(visited.error());
        return record;
    }

private:
    std::size_t field_index(std::string_view key) const {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].key == key) return i;
        }
        return fields_.size();
    }

    Result<void> from_map(MapAccess& map, T& record) const {
        std::vector<bool> seen(fields_.size(), false);
        std::string key;
        for (;;) {
            auto more = map.next_key(key);
            if (!more) return std::unexpected(more.error());
            if (!*more) break;
            const std::size_t i = field_index(key);
            if (i == fields_.size()) {
                if (auto kept = unknown_member(map, record, std::move(key)); !kept) return kept;
                continue;
            }
            if (seen[i]) return std::unexpected(Error::data(fmt::format("duplicate field `{}`", key)));
            seen[i] = true;
            if (auto colon = map.begin_value(); !colon) return colon;
            if (auto field = fields_[i].decode(map.decoder(), record); !field) return field;
        }
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (!seen[i] && fields_[i].presence == Presence::Required) {
                return std::unexpected(Error::data(fmt::format("missing field `{}`", fields_[i].key)));
            }
        }
        return {};
    }

    Result<void> unknown_member(MapAccess& map, T& record, std::string key) const {
        if (!unknown_) return map.skip_value();
        if (auto colon = map.begin_value(); !colon) return colon;
        auto value = map.decoder().value();
        if (!value) return std::unexpected(value.error());
        (record.*unknown_).insert_or_assign(std::move(key), std::move(*value));
        return {};
    }

    Result<void> from_seq(SeqAccess& seq, T& record) const {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            auto more = seq.next_element();
            if (!more) return std::unexpected(more.error());
            if (*more) {
                if (auto field = fields_[i].decode(seq.decoder(), record); !field) return field;
            } else if (fields_[i].presence != Presence::Defaulted) {
                return std::unexpected(Error::data(fmt::format("invalid length {}, expected {}", i, length_expected_)));
            }
        }
        return {};
    }

    std::string expected_;
    std::string length_expected_;
    std::vector<Field<T>> fields_;
    Object T::*unknown_ = nullptr;
};

} // namespace platform::json
