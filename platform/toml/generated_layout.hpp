#pragma once

#include "platform/text/packed_texts.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::toml {

// Reads, line by line, a document in exactly the layout this program's writers give it:
// `key = "text"` lines, lists with one string per line (`    "a",`), `[[…]]` headers, and texts
// without escapes. It builds nothing but what the caller keeps. Anything else — another layout,
// an escape, a control character, a malformed byte — makes a step answer false, and the caller
// reads the whole document with `Document::parse` instead, which copes with every layout and
// reports every fault. So a step may only accept text that the full reader reads to the same
// values.
// Whether a TOML string holds `text` as it stands, between double quotes: valid UTF-8 without a
// quote, a backslash, a control character or DEL. The writers put such a text in whole.
bool is_plain_string_text(std::string_view text);

// How many `[[…]]` sections a text of `size` bytes likely holds when the first `read` of them
// took the bytes from `first` to `at`: the rest at their size and an eighth more, yet no more than
// sections of `least_section_bytes` each fit. Room for them all once a few are read, rather than
// moving every one on each growth; an estimate, for counting them would cost more than the moves.
std::size_t likely_sections(std::size_t read, std::size_t first, std::size_t at, std::size_t size,
                            std::size_t least_section_bytes);

class GeneratedLayout {
public:
    explicit GeneratedLayout(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    std::size_t position() const { return pos_; }
    // `likely_sections` of this text, read up to here.
    std::size_t likely_sections(std::size_t read, std::size_t first, std::size_t least_section_bytes) const {
        return toml::likely_sections(read, first, pos_, text_.size(), least_section_bytes);
    }
    // The steps below run for every line: inlined where they are called, each costs a comparison.
    // A line's start is matched whole (`key = "`, not the key and then ` = "`): one comparison of
    // a word or two where there would be several.
    [[gnu::always_inline]] bool next_is(std::string_view literal) const { return next_is_at(pos_, literal); }
    // Takes `literal` when the text goes on with it.
    [[gnu::always_inline]] bool take(std::string_view literal) {
        if (!next_is(literal)) return false;
        pos_ += literal.size();
        return true;
    }
    // A text in double quotes without escapes: valid UTF-8, no control character.
    std::optional<std::string_view> plain_string();
    // The text of a string whose opening quote is taken already, as `plain_string` takes it, and
    // its closing quote; copied into `out`, which it replaces.
    bool string_text(std::string& out);
    // The same, then a line break: the rest of a line `key = "text"` after its `key = "`.
    bool string_text_line(std::string& out);
    // A decimal integer without sign, underscores or leading zeros that a TOML integer holds.
    std::optional<std::uint64_t> plain_integer();
    // A line `key = "text"`, `start` being its `key = "`.
    [[gnu::always_inline]] bool string_line(std::string_view start, std::string& out) {
        return take(start) && string_text_line(out);
    }
    // `key = [` and its line break (`start`), one `    "text",` line per element (at least one),
    // then `]` and its line break.
    template <class Texts>
    [[gnu::always_inline]] bool string_list_lines(std::string_view start, Texts& out) {
        return take(start) && string_list_elements(out);
    }
    // The same when the next line begins with `start`; nothing otherwise (the writers leave out
    // empty lists). A line of the key in any other shape is left where it is, and the next step,
    // which expects another key or the end, declines it.
    template <class Texts>
    [[gnu::always_inline]] bool optional_string_list_lines(std::string_view start, Texts& out) {
        return !take(start) || string_list_elements(out);
    }
    // A line `key = "text"` into a fresh `out` when the next line begins with `start`, its
    // `key = "`; nothing otherwise, as above.
    [[gnu::always_inline]] bool optional_string_line(std::string_view start, std::optional<std::string>& out) {
        return !take(start) || string_text_line(out.emplace());
    }

private:
    // A list's element lines and its closing line, after its `key = [`, appended to `out`.
    bool string_list_elements(std::vector<std::string>& out);
    bool string_list_elements(platform::text::PackedTexts& out);
    // The element lines into `list_items_`, nothing copied yet.
    bool list_item_lines();

    [[gnu::always_inline]] bool next_is_at(std::size_t at, std::string_view literal) const {
        return goes_on_with(text_, at, literal);
    }
    // Whether `text` goes on with `literal` at `at` (no further than its end).
    [[gnu::always_inline]] static bool goes_on_with(std::string_view text, std::size_t at, std::string_view literal) {
        return text.size() - at >= literal.size() && same_bytes(text.data() + at, literal.data(), literal.size());
    }

    // The bits in which the words at `offset` of `at` and of `literal` differ.
    template <class Word>
    [[gnu::always_inline]] static Word differing(const char* at, const char* literal, std::size_t offset) {
        Word mine;
        Word theirs;
        std::memcpy(&mine, at + offset, sizeof mine);
        std::memcpy(&theirs, literal + offset, sizeof theirs);
        return mine ^ theirs;
    }
    // Whether the `size` bytes at `at` are those of `literal`, compared a word at a time (the last
    // word overlapping the one before): where the literal is known, a load and a comparison or
    // two, rather than a call for every line.
    [[gnu::always_inline]] static bool same_bytes(const char* at, const char* literal, std::size_t size) {
        if (size >= 8) {
            std::uint64_t bits = differing<std::uint64_t>(at, literal, size - 8);
            for (std::size_t offset = 0; offset + 8 < size; offset += 8)
                bits |= differing<std::uint64_t>(at, literal, offset);
            return bits == 0;
        }
        if (size >= 4)
            return (differing<std::uint32_t>(at, literal, 0) | differing<std::uint32_t>(at, literal, size - 4)) == 0;
        if (size >= 2)
            return (differing<std::uint16_t>(at, literal, 0) | differing<std::uint16_t>(at, literal, size - 2)) == 0;
        return size == 0 || *at == *literal;
    }

    // Where the string that opens before `start` closes: its first quote, when the text up to it
    // is plain; false when it is not, or no quote follows.
    bool string_end(std::size_t start, std::size_t& end) const;

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<std::string_view> list_items_; // a list's texts, counted before they are copied out
    platform::text::PackedTextsPool pool_;     // the rooms of the packed lists read
};

} // namespace platform::toml
