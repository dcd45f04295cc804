#pragma once

#include "platform/json/byte_reader.hpp"
#include "platform/json/byte_source.hpp"
#include "platform/json/function_ref.hpp"
#include "platform/json/json_error.hpp"
#include "platform/json/json_value.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::json {

class Decoder;
template <bool Keep>
struct ValueParser;

// The elements of an array being decoded, pulled one at a time.
class SeqAccess {
public:
    // True when another element follows; the caller then decodes it with decoder().
    Result<bool> next_element();
    Decoder& decoder() { return decoder_; }

private:
    friend class Decoder;
    explicit SeqAccess(Decoder& decoder) : decoder_(decoder) {}
    Decoder& decoder_;
    bool first_ = true;
};

// The members of an object being decoded, pulled one at a time.
class MapAccess {
public:
    // Reads the next key into `key`; false at the end of the object.
    Result<bool> next_key(std::string& key);
    // Reads the `:` after the key; the caller then decodes the value with decoder().
    Result<void> begin_value();
    Result<void> skip_value();
    Decoder& decoder() { return decoder_; }

private:
    friend class Decoder;
    explicit MapAccess(Decoder& decoder) : decoder_(decoder) {}
    Decoder& decoder_;
    bool first_ = true;
};

// Streaming JSON decoding: typed reads pull the text from a byte source and stop at the first
// fault. Every error carries the position where the reader stood, except failures of the source.
// A nesting of 128 arrays and objects is refused ("recursion limit exceeded").
class Decoder {
public:
    static constexpr std::size_t kMaxDepth = 127;

    // `with_positions` is off for re-reading text that the user never wrote (a value kept in
    // memory), whose positions would mean nothing.
    explicit Decoder(ByteSource& source, bool with_positions = true);

    Result<std::string> string(std::string_view expected = "a string");
    Result<bool> boolean(std::string_view expected = "a boolean");
    // An integer within [min, max]; `expected` names the wanted type in messages ("u64").
    Result<std::uint64_t> unsigned_integer(std::string_view expected, std::uint64_t min, std::uint64_t max);
    Result<std::int64_t> signed_integer(std::string_view expected, std::int64_t min, std::int64_t max);
    Result<double> floating(std::string_view expected = "f64");
    // Consumes `null` and answers true; answers false and leaves any other value in place.
    Result<bool> null();
    Result<Value> value();
    Result<void> skip();
    // The text of the next value exactly as written, checked but not decoded.
    Result<std::string> raw_value();

    // A place the decoder can go back to, when the whole input lies in memory (`can_go_back`):
    // a read that fails there is undone rather than copied out and read again.
    struct Mark {
        ByteReader::Place place;
        std::size_t remaining_depth;
    };
    bool can_go_back() const { return reader_.holds_whole_input(); }
    Mark mark() const { return {reader_.place(), remaining_depth_}; }
    void go_back(const Mark& mark) {
        reader_.go_back(mark.place);
        remaining_depth_ = mark.remaining_depth;
    }

    Result<void> sequence(std::string_view expected, FunctionRef<Result<void>(SeqAccess&)> visit);
    Result<void> object(std::string_view expected, FunctionRef<Result<void>(MapAccess&)> visit);
    // A record given as an object (`as_map`) or as an array of its fields (`as_seq`).
    Result<void> record(std::string_view expected, FunctionRef<Result<void>(MapAccess&)> as_map,
                        FunctionRef<Result<void>(SeqAccess&)> as_seq);
    // A unit enumeration: one of `words` as a string, or an object with that one key and a
    // `null` value. Answers the index of the word.
    Result<std::size_t> word(std::span<const std::string_view> words);

    // Gives a data error the position where the reader stands now.
    Error positioned(Error error) const;
    // Only whitespace may follow the decoded value.
    Result<void> end();

private:
    friend class SeqAccess;
    friend class MapAccess;
    template <bool Keep>
    friend struct ValueParser;

    int skip_whitespace();
    Position position() const { return reader_.position(); }
    Error syntax(std::string_view text) const;
    // The input ended: the source's own failure if it failed, else `text` with the position.
    Error ended(std::string_view text) const;
    Result<void> expect_rest(std::string_view rest);
    Result<Number> parse_number();
    // The number at the current byte, or an invalid-type error naming `expected`.
    Result<Number> number_of_kind(std::string_view expected);
    Result<void> parse_string(std::string& out);
    Result<void> parse_escape(std::string& out);
    Result<char32_t> parse_unicode_escape();
    Result<std::uint16_t> parse_hex4();
    // The value at the current byte, which is not of the expected kind, as an invalid-type error.
    Error invalid_type_here(std::string_view expected);
    Result<void> enter();
    void leave() { ++remaining_depth_; }
    Result<void> end_seq();
    Result<void> end_map();
    Result<void> parse_colon();
    template <class Access>
    Result<void> compound(char open, std::string_view expected, FunctionRef<Result<void>(Access&)> visit,
                          Result<void> (Decoder::*closing)());
    // Completes an array or object: runs the closing step, then positions a data error.
    Result<void> finish(Result<void> visited, Result<void> (Decoder::*closing)());
    template <class T>
    Result<T> stamped(Result<T> result) const {
        if (!result && with_positions_) result.error().set_position_if_unset(position());
        return result;
    }
    Result<std::size_t> word_in_object(std::span<const std::string_view> words);
    Result<std::size_t> match_word(const std::string& found, std::span<const std::string_view> words) const;

    ByteReader reader_;
    bool with_positions_;
    std::size_t remaining_depth_ = kMaxDepth + 1;
    std::string number_text_;
};

} // namespace platform::json
