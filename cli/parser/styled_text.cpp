/*
 * Builds text as a list of pieces, each with a role, and applies styling only when render looks
 * the roles up in a style table. Pieces enter through push, which drops empty text and merges
 * neighbours of one role. The editing methods then rewrite the pieces in place, and width measures
 * the text alone, without styling.
 */
#include "cli/parser/styled_text.hpp"

#include "platform/text/control_escape.hpp"

#include <algorithm>

namespace bundra::cli {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter such as é
// counts once.
std::size_t code_points(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// `from` must not be empty, or the search would never advance. Inserted text is not searched
// again, so `to` may contain `from`, as indenting line breaks needs.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

} // namespace

const platform::log::Style& Styles::of(StyleRole role) const {
    // Static, because the function hands out a reference to it for Plain.
    static const platform::log::Style none;
    switch (role) {
    case StyleRole::Header: return header;
    case StyleRole::Usage: return usage;
    case StyleRole::Literal: return literal;
    case StyleRole::Placeholder: return placeholder;
    case StyleRole::Error: return error;
    case StyleRole::Valid: return valid;
    case StyleRole::Invalid: return invalid;
    case StyleRole::Context: return context;
    case StyleRole::Plain: break;
    }
    return none;
}

StyledText& StyledText::push(std::string_view text, StyleRole role) {
    if (text.empty()) return *this;
    if (!pieces_.empty() && pieces_.back().role == role) {
        pieces_.back().text.append(text);
    } else {
        pieces_.push_back({role, std::string(text)});
    }
    return *this;
}

void StyledText::escape_controls() {
    using platform::text::ControlEscapes;
    for (Piece& piece : pieces_)
        piece.text = platform::text::escape_control_characters(piece.text, ControlEscapes::ExceptLayout);
}

StyledText& StyledText::push(const StyledText& other) {
    for (const Piece& piece : other.pieces_)
        push(piece.text, piece.role);
    return *this;
}

std::string StyledText::render(const Styles& styles) const {
    std::string out;
    for (const Piece& piece : pieces_) {
        const platform::log::Style& style = styles.of(piece.role);
        if (style.start.empty()) {
            out += piece.text;
        } else {
            out += style.apply(piece.text);
        }
    }
    return out;
}

bool StyledText::empty() const { return pieces_.empty(); }

std::size_t StyledText::width() const {
    std::size_t total = 0;
    for (const Piece& piece : pieces_)
        total += code_points(piece.text);
    return total;
}

void StyledText::indent_lines(std::string_view indent) {
    const std::string broken = "\n" + std::string(indent);
    for (Piece& piece : pieces_)
        piece.text = replace_all(piece.text, "\n", broken);
}

// The first line may span several pieces: "  " followed by "\nUsage" leaves just "Usage". Blank
// text without any line break is kept.
void StyledText::trim_first_blank_line() {
    std::size_t consumed = 0;
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        const std::size_t newline = pieces_[i].text.find('\n');
        if (newline == std::string::npos) {
            if (!is_blank(pieces_[i].text)) return;
            continue;
        }
        if (!is_blank(std::string_view(pieces_[i].text).substr(0, newline))) return;
        pieces_[i].text.erase(0, newline + 1);
        consumed = i;
        break;
    }
    pieces_.erase(pieces_.begin(), pieces_.begin() + static_cast<std::ptrdiff_t>(consumed));
    // The piece that held the line break may be empty now, and empty() looks only at whether
    // pieces remain.
    std::erase_if(pieces_, [](const Piece& piece) { return piece.text.empty(); });
}

// Works backwards: wholly blank pieces are dropped until one holds something else, and only the
// tail of that one is cut.
void StyledText::trim_end() {
    while (!pieces_.empty()) {
        std::string& text = pieces_.back().text;
        const std::size_t last = text.find_last_not_of(" \t\r\n");
        if (last != std::string::npos) {
            text.erase(last + 1);
            return;
        }
        pieces_.pop_back();
    }
}

} // namespace bundra::cli
